// A handler the data set's notifications run (a data source's OnDataChange or OnStateChange, the
// data set's AfterScroll while a grid link reads the rows) frees what the notification still
// walks: the data set, another data source, the binding source, the grid link, the grid, the
// raising source, everything their owner owns, their form, or closes the data set under the link. Nothing of
// it is read once freed (the sanitizer build checks), the script meets what it freed as gone,
// the rest keeps working, and every free that waited is carried out afterwards.

#include "LegacyScriptHost.h"

#include "System.EventRaising.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

class DataNotifyFrees : public LegacyScriptHost {};

// A form F with a grid G and a component O owning a table Q of three records and three data
// sources on Q: DS (the raiser; bound before or after the others), the binding source BS that
// the grid link L shows in G, and DS2. The handler runs `frees` the first time its event comes;
// then the steps.
QString Unit(const QString &event, bool raiserFirst, const QString &frees)
{
    const QString bindRaiser = QStringLiteral("  DS := TDataSource.Create(O);\n  DS.DataSet := Q;\n");
    return QStringLiteral(
               "var F, O, G, Q, DS, DS2, BS, L, Done, I;\n"
               "procedure Frees;\n"
               "begin\n"
               "  if Done then Exit;\n"
               "  Done := True;\n"
               "  %3;\n"
               "end;\n"
               "procedure FreesOnChange(Sender: TObject; Field: TField);\n"
               "begin\n"
               "  Frees;\n"
               "end;\n"
               "procedure FreesOnNotify(Sender: TObject);\n"
               "begin\n"
               "  Frees;\n"
               "end;\n"
               "function Gone(X): String;\n"
               "begin\n"
               "  try\n"
               "    X.Tag := 1;\n"
               "    Result := 'live';\n"
               "  except\n"
               "    Result := 'gone';\n"
               "  end;\n"
               "end;\n"
               "begin\n"
               "  Done := False;\n"
               "  F := TForm.Create(nil);\n"
               "  O := TComponent.Create(F);\n"
               "  G := F.AddNewStringGrid(F, 'G1');\n"
               "  Q := TFDMemTable.Create(O);\n"
               "  Q.FieldDefs.Add('A', ftInteger);\n"
               "  Q.FieldDefs.Add('B', ftString, 10);\n"
               "  Q.CreateDataSet;\n"
               "  for I := 1 to 3 do\n"
               "  begin\n"
               "    Q.Append;\n"
               "    Q.FieldByName('A').AsInteger := I;\n"
               "    Q.FieldByName('B').AsString := 'r' + IntToStr(I);\n"
               "    Q.Post;\n"
               "  end;\n"
               "%1"
               "  BS := TBindSourceDB.Create(O);\n"
               "  BS.DataSet := Q;\n"
               "  L := TLinkGridToDataSource.Create(O);\n"
               "  L.DataSource := BS;\n"
               "  L.GridControl := G;\n"
               "  DS2 := TDataSource.Create(O);\n"
               "  DS2.DataSet := Q;\n"
               "%2"
               "  %4;\n"
               "  try Q.Refresh; except Emit('refresh: ' + LastExceptionMessage); end;\n"
               "  try Q.Next; except Emit('next: ' + LastExceptionMessage); end;\n"
               "  try Q.Edit; except Emit('edit: ' + LastExceptionMessage); end;\n"
               "  try Q.FieldByName('A').AsInteger := 9; except Emit('set: ' + LastExceptionMessage); end;\n"
               "  try Q.Post; except Emit('post: ' + LastExceptionMessage); end;\n"
               "  try Q.Delete; except Emit('delete: ' + LastExceptionMessage); end;\n"
               "  try Q.Close; except Emit('close: ' + LastExceptionMessage); end;\n"
               "  try Q.Open; except Emit('open: ' + LastExceptionMessage); end;\n"
               "  try\n"
               "    Q.Append;\n"
               "    Q.FieldByName('A').AsInteger := 7;\n"
               "    Q.Post;\n"
               "  except\n"
               "    Emit('append: ' + LastExceptionMessage);\n"
               "  end;\n"
               "  Emit(Gone(Q) + ' ' + Gone(DS) + ' ' + Gone(DS2) + ' ' + Gone(BS) + ' ' + Gone(L) + ' ' + Gone(G) + ' ' + Gone(F));\n"
               "  if (Gone(Q) = 'live') and (Gone(G) = 'live') then\n"
               "    Emit(IntToStr(G.RowCount) + ' of ' + IntToStr(Q.RecordCount));\n"
               "  if Gone(F) = 'live' then\n"
               "    F.Free;\n"
               "  Emit('end');\n"
               "end.")
        .arg(raiserFirst ? bindRaiser : QString(), raiserFirst ? QString() : bindRaiser, frees, event);
}

TEST_F(DataNotifyFrees, AHandlerFreesWhatTheNotificationWalks)
{
    // The event bound last, and so the first one it fires on (the steps refresh, scroll, edit,
    // set a field, post, delete, close, open and append).
    const struct {
        const char *bind;
        bool raiserFirst;
    } raisers[] = {
        {"DS.OnDataChange := 'FreesOnChange'", true},
        {"DS.OnDataChange := 'FreesOnChange'", false},
        {"DS.OnStateChange := 'FreesOnNotify'", true},
        {"Q.AfterScroll := 'FreesOnNotify'", true}, // first raised while the link reads the rows
        {"Q.BeforeClose := 'FreesOnNotify'", false},
    };
    // What the handler does, what then reads as gone (Q DS DS2 BS L G F), and whether the grid
    // then shows the table when all stand.
    const struct {
        const char *frees;
        const char *gone;
        bool shows;
    } victims[] = {
        {"Q.Free", "gone live live live live live live", false},
        {"DS.Free", "live gone live live live live live", true},
        {"DS2.Free", "live live gone live live live live", true},
        {"BS.Free", "live live live gone live live live", false},
        {"L.Free", "live live live live gone live live", false},
        {"G.Free", "live live live live live gone live", false},
        {"O.DestroyComponents", "gone gone gone gone gone live live", false}, // the form owns the grid
        // The form's free waits while what it owns is held: until then, only the form is gone.
        {"F.Free", "live live live live live live gone", true},
        {"Q.Close", "live live live live live live live", true},
        {"BS.DataSet := nil", "live live live live live live live", false},
    };
    for (const auto &raiser : raisers) {
        for (const auto &victim : victims) {
            SCOPED_TRACE(std::string(raiser.bind) + (raiser.raiserFirst ? " (first)" : " (last)") + ": " + victim.frees);
            const QStringList out = Run(Unit(QString::fromLatin1(raiser.bind), raiser.raiserFirst,
                                             QString::fromLatin1(victim.frees)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FreeDeferredObjects();
            EXPECT_EQ(DeferredFreeCount(), 0u);
            ASSERT_FALSE(out.isEmpty());
            ASSERT_EQ(out.last(), "end") << out.join('\n').toStdString();
            const QStringList tail = out.mid(out.indexOf(QRegularExpression("(live|gone)( (live|gone)){6}")));
            ASSERT_GE(tail.size(), 2) << out.join('\n').toStdString();
            EXPECT_EQ(tail[0], victim.gone) << out.join('\n').toStdString();
            // The grid shows the table still where the link stands.
            if (victim.shows) {
                EXPECT_EQ(tail[1].section(" of ", 0, 0), tail[1].section(" of ", 1, 1)) << out.join('\n').toStdString();
            }
        }
    }
}

} // namespace
