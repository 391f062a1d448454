// Lines and items added one by one from a script: each memo, list box, combo and list view class
// on a shown form is given N lines or items in a loop (1,000 and 10,000; the list box also
// 40,000, the list views 64,000), then the event loop turns once so that work left for later is
// paid too. A few rows read, insert or delete in a loop over N lines; the list box is also filled
// from the front and, sorted, with texts in descending order (each goes first). Every row checks
// the count it leaves and raises in the script when it is wrong.
//
//   bench_lists [runs] [row filter] [largest N]
//
// Prints "<row> <N>: <ms> (whole <ms>, free <ms>, +<MB>)": medians of the CPU time of the loop
// with the event loop's turn after it, of the whole run (the form and control made before,
// filled, checked and freed) and of freeing the form, the unit compiled before; and how much the
// resident memory grew while filling, in the first run. Rows over the largest N (default 64000)
// are left out, for the slow builds of old.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/lists/bench_lists

#include "Vd.ComponentFamilies.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"

#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "System.SysUtils.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The resident memory, MB.
double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One row: the control made (X, on form F), what is done for I := 1 to N (prepare runs first,
// with its own loop variable J), and the count to check afterwards.
struct TRow {
    const char *name;
    const char *make;
    const char *prepare; // "" when none
    const char *step;
    const char *count;
    int expected; // -1: N, 0: none left
    std::vector<int> sizes;
};

const std::vector<TRow> &Rows()
{
    static const std::vector<int> small{1000, 10000};
    static const std::vector<int> large{1000, 10000, 64000};
    static const std::vector<int> box{1000, 10000, 40000};
    static const std::vector<TRow> rows{
        {"TMemo.Lines.Add", "TMemo.Create(F)", "", "X.Lines.Add('Line ' + IntToStr(I))", "X.Lines.Count", -1, small},
        {"TMemo.Lines.Add(BeginUpdate)", "TMemo.Create(F)", "X.Lines.BeginUpdate",
         "X.Lines.Add('Line ' + IntToStr(I))", "X.Lines.Count", -1, small},
        {"TVdMemo.Lines.Add", "TVdMemo.Create(F)", "", "X.Lines.Add('Line ' + IntToStr(I))", "X.Lines.Count", -1, small},
        {"TVDProMemo.Lines.Add", "TVDProMemo.Create(F)", "", "X.Lines.Add('Line ' + IntToStr(I))", "X.Lines.Count", -1, small},
        {"TVdSyntaxMemo.Lines.Add", "TVdSyntaxMemo.Create(F)", "", "X.Lines.Add('Line ' + IntToStr(I))",
         "X.Lines.Count", -1, small},
        {"TMemo.Lines[i] read", "TMemo.Create(F)", "X.Lines.Add('Line ' + IntToStr(J))",
         "if X.Lines[I - 1] = '' then X.Lines.Add('')", "X.Lines.Count", -1, small},
        {"TMemo.Lines.Insert(0)", "TMemo.Create(F)", "", "X.Lines.Insert(0, 'Line ' + IntToStr(I))", "X.Lines.Count", -1, small},
        {"TMemo.Lines.Delete(0)", "TMemo.Create(F)", "X.Lines.Add('Line ' + IntToStr(J))", "X.Lines.Delete(0)",
         "X.Lines.Count", 0, small},
        {"TListBox.Items.Add", "TListBox.Create(F)", "", "X.Items.Add('Item ' + IntToStr(I))", "X.Count", -1, box},
        {"TListBox.Items.Insert(0)", "TListBox.Create(F)", "", "X.Items.Insert(0, 'Item ' + IntToStr(I))", "X.Count",
         -1, box},
        {"TListBox sorted, descending", "TListBox.Create(F)", "",
         "begin X.Sorted := True; X.Items.Add(IntToStr(1000000 - I)) end", "X.Count", -1, box},
        {"TListBox.Items[i] read", "TListBox.Create(F)", "X.Items.Add('Item ' + IntToStr(J))",
         "if X.Items[I - 1] = '' then X.Items.Add('')", "X.Count", -1, small},
        {"TListBox.Items.Delete(0)", "TListBox.Create(F)", "X.Items.Add('Item ' + IntToStr(J))", "X.Items.Delete(0)",
         "X.Count", 0, small},
        {"TComboBox.Items.Add", "TComboBox.Create(F)", "", "X.Items.Add('Item ' + IntToStr(I))", "X.Count", -1, small},
        {"TvdComboBox.AddItem", "TvdComboBox.Create(F)", "", "X.AddItem('Item ' + IntToStr(I), IntToStr(I))", "X.Count",
         -1, small},
        {"TComboEdit.Items.Add", "TComboEdit.Create(F)", "", "X.Items.Add('Item ' + IntToStr(I))", "X.Count", -1, small},
        {"TVDProComboBox.AddItem", "TVDProComboBox.Create(F)", "", "X.AddItem('Item ' + IntToStr(I), IntToStr(I))",
         "X.ItemIndex + 1", 0, small},
        {"TListView.Items.Add", "TListView.Create(F)", "", "X.Items.Add.Text := 'Item ' + IntToStr(I)", "X.Items.Count",
         -1, large},
        {"TvdListView.Items.Add", "TvdListView.Create(F)", "", "X.Items.Add.Text := 'Item ' + IntToStr(I)",
         "X.Items.Count", -1, large},
        {"TVdProListView.AddItem", "TVdProListView.Create(F)", "", "X.AddItem('Item ' + IntToStr(I), 'detail', '', 0)",
         "0", 0, large},
    };
    return rows;
}

// Setup makes the form and the control (and runs prepare); Fill runs the step N times and turns
// the event loop; Finish checks the count and frees the form.
QString Source(const TRow &row, int n)
{
    QString prepare;
    if (*row.prepare)
        prepare = QStringLiteral("  for J := 1 to %1 do\n    %2;\n").arg(n).arg(QLatin1String(row.prepare));
    const int expected = row.expected < 0 ? n : row.expected;
    return QStringLiteral(
               "var F, X; I, J: Integer;\n"
               "procedure Setup;\n"
               "begin\n"
               "  F := TForm.Create(nil);\n"
               "  F.Width := 400;\n  F.Height := 300;\n"
               "  X := %1;\n"
               "  X.Parent := F;\n"
               "  X.SetBounds(10, 10, 380, 280);\n"
               "  F.Show;\n"
               "%2"
               "  Application.ProcessMessages;\n"
               "end;\n"
               "procedure Fill;\n"
               "begin\n"
               "  for I := 1 to %3 do\n"
               "    %4;\n"
               "  Application.ProcessMessages;\n"
               "end;\n"
               "procedure Check;\n"
               "begin\n"
               "  if %5 <> %6 then\n"
               "    StrToInt('wrong count: ' + IntToStr(%5));\n"
               "end;\n"
               "procedure Finish;\n"
               "begin\n"
               "  F.Free;\n"
               "end;\n"
               "begin\n"
               "end.")
        .arg(QLatin1String(row.make), prepare)
        .arg(n)
        .arg(QLatin1String(row.step), QLatin1String(row.count))
        .arg(expected);
}

struct TTimes {
    double fill = -1; // the loop and the event loop's turn, ms
    double whole = -1; // with making the form and control before and freeing them after, ms
    double free = -1; // freeing the form, ms
    double grown = 0; // resident memory grown while filling (first run), MB
};

TTimes Run(const TRow &row, int n, int runs)
{
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, Source(row, n));
    scripter.SetCurrentScript(unit);
    std::vector<double> fills, wholes, frees;
    double grown = 0;
    try {
        scripter.Compile();
        scripter.Execute();
        for (int i = 0; i < runs; ++i) {
            const double start = CpuMs();
            scripter.ExecuteSubroutine(QStringLiteral("Setup"));
            const double before = ResidentMb();
            const double filling = CpuMs();
            scripter.ExecuteSubroutine(QStringLiteral("Fill"));
            const double filled = CpuMs();
            if (i == 0)
                grown = ResidentMb() - before;
            scripter.ExecuteSubroutine(QStringLiteral("Check"));
            const double freeing = CpuMs();
            scripter.ExecuteSubroutine(QStringLiteral("Finish"));
            const double end = CpuMs();
            fills.push_back(filled - filling);
            frees.push_back(end - freeing);
            wholes.push_back(end - start);
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_lists: %s %d: %s\n", row.name, n, qPrintable(e.Message));
        return {};
    }
    return {Median(fills), Median(wholes), Median(frees), grown};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterFmxClasses();
    InitializeScripterEngine();
    VdInstallComponentFamilies();
    TVdScriptRegistry::InitializeProcess();
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString filter = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int largest = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 64000;
    int failed = 0;
    for (const TRow &row : Rows()) {
        if (!filter.isEmpty() && !QString::fromLatin1(row.name).contains(filter, Qt::CaseInsensitive))
            continue;
        for (int n : row.sizes) {
            if (n > largest)
                continue;
            const TTimes t = Run(row, n, runs);
            if (t.fill < 0)
                ++failed;
            else
                std::printf("%-32s %6d: %10.2f ms  (whole %.2f ms, free %.2f ms, +%.1f MB)\n", row.name, n, t.fill,
                            t.whole, t.free, t.grown);
            std::fflush(stdout);
        }
    }
    return failed ? 1 : 0;
}
