// A data source whose OnDataChange raises, freed every way a project frees one: by the script,
// with the data set it follows, with its form, and left bound when the project closes. A source
// raises nothing of its own as it goes; a handler the free of its data set runs reports its error
// to the application's handler, and the free, the script and the process go on.

#include "../runtime/EngineTexts.h"
#include "../runtime/UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ProjectSession.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "System.EventRaising.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class DataSourceFree : public testing::Test {
protected:
    void SetUp() override
    {
        Application()->SetOnException([this](const std::exception_ptr &error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception &e) {
                reported << e.Message;
            } catch (...) {
                reported << QStringLiteral("?");
            }
        });
        runtime = TVdEngineScriptRuntime::Create();
        session = std::make_unique<TVdProjectSession>("F", "P", "Demo", runtime);
        session->SetLogHandler([this](const QString &line) {
            if (line.startsWith(QLatin1String("[Script] ")))
                script << line.mid(9);
        });
        session->Start();
    }
    void TearDown() override
    {
        session.reset();
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Application()->SetOnException(nullptr);
    }

    // Runs the main unit: a form F owning a data source DS (whose OnDataChange logs and raises)
    // bound to the data set Q, made before or after DS (its owner frees the newer first); then
    // the statements given.
    void Run(bool setFirst, const QString &statements)
    {
        const QString dataSet = QStringLiteral("  Q := TFDMemTable.Create(F);\n"
                                               "  Q.FieldDefs.Add('A', ftInteger);\n"
                                               "  Q.CreateDataSet;\n"
                                               "  Q.Append;\n"
                                               "  Q.FieldByName('A').AsInteger := 1;\n"
                                               "  Q.Post;\n");
        session->LoadUnit("Main",
                          QStringLiteral("var F, Q, DS;\n"
                                         "procedure Changed(Sender: TObject; Field: TField);\n"
                                         "begin\n"
                                         "  VandrelLog('changed ' + BoolToStr(Assigned(TDataSource(Sender).DataSet)));\n"
                                         "  Raise('handler failed');\n"
                                         "end;\n"
                                         "begin\n"
                                         "  F := TForm.Create(nil);\n"
                                         "%1"
                                         "  DS := TDataSource.Create(F);\n"
                                         "%2"
                                         "  DS.OnDataChange := 'Changed';\n"
                                         "  try DS.DataSet := Q; except VandrelLog('bound'); end;\n"
                                         "%3"
                                         "  VandrelLog('after');\n"
                                         "end.")
                              .arg(setFirst ? dataSet : QString(), setFirst ? QString() : dataSet, statements),
                          "");
        session->Compile();
        session->RunUnit("Main");
    }

    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    std::unique_ptr<TVdProjectSession> session;
    QStringList script;
    QStringList reported;
};

TEST_F(DataSourceFree, ARaisingOnDataChangeNeverEndsTheProcess)
{
    const struct {
        bool setFirst;
        const char *statements;
        QStringList script; // what the script logged, from the binding on
        int reported;       // how many errors of the handler reached the application's handler
    } rows[] = {
        // The source itself goes: it raises nothing.
        {true, "  DS.Free;\n", {"bound", "after"}, 0},
        {false, "  DS.Free;\n", {"bound", "after"}, 0},
        // Its data set goes first: the source hears, and its handler's error is reported.
        {true, "  Q.Free;\n", {"bound", "changed False", "after"}, 1},
        // Their form goes, the newer first (the data set or the source): what the form owns is
        // on its way out with it and raises nothing.
        {true, "  F.Free;\n", {"bound", "after"}, 0},
        {false, "  F.Free;\n", {"bound", "after"}, 0},
        // Left bound when the project closes: the close raises nothing into a stopped script.
        {true, "", {"bound", "after"}, 0},
        {false, "", {"bound", "after"}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.setFirst ? "set first: " : "source first: ") + row.statements);
        script.clear();
        reported.clear();
        ASSERT_NO_THROW(Run(row.setFirst, QString::fromLatin1(row.statements)));
        session->Stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The binding raised (the handler's error ended that statement): drop that first line.
        ASSERT_GE(script.size(), 1);
        EXPECT_EQ(script.first(), "changed True");
        script.removeFirst();
        EXPECT_EQ(script, row.script);
        ASSERT_EQ(reported.size(), row.reported) << reported.join('\n').toStdString();
        if (row.reported) {
            EXPECT_TRUE(reported.first().contains("handler failed")) << reported.first().toStdString();
        }
        EXPECT_EQ(DeferredFreeCount(), 0u);
        EXPECT_EQ(session->ObjectCount(), 0);
        // A fresh session for the next row.
        session = std::make_unique<TVdProjectSession>("F", "P", "Demo", runtime = TVdEngineScriptRuntime::Create());
        session->SetLogHandler([this](const QString &line) {
            if (line.startsWith(QLatin1String("[Script] ")))
                script << line.mid(9);
        });
        session->Start();
    }
}

} // namespace
