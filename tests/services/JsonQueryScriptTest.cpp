// The JSON data set as scripts use it: the indexed Fields with a field's name, Post with and
// without the date normalisation, and the field panel's global procedures.

#include "Vd.ComponentFamilies.h"
#include "Vd.FieldPanel.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SetUp registers this procedure with the address of m_out as data, so each Out call in a script
// appends its one argument, converted to text, in call order.
void OutProc(void *data, TdiVirtualMachine *m)
{
    static_cast<QStringList *>(data)->append(VariantToText(m->GetInputArg(0)));
}

class JsonQueryScripts : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME is saved before it is pointed at the temporary directory, because TearDown puts the
        // saved value back for the tests that follow.
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        TVdSystemGlobals::ReleaseAll();
        m_scripter.OptionExplicit = false;
        VdInstallComponentFamilies();
        TVdScriptRegistry::RegisterTo(&m_scripter);
        RegisterFieldPanel(&m_scripter);
        m_scripter.DefineMethod("Out", 1, tkNone, nullptr, TGenericProc{&OutProc, &m_out});
    }
    void TearDown() override
    {
        TVdSystemGlobals::ReleaseAll();
        TVandrelRttiBridge::ReleaseAll();
        qputenv("HOME", m_savedHome);
    }

    // An Exception from compiling or from running becomes one last "error: " line after the output
    // so far, so a failing script shows up as a list that differs.
    QStringList Run(const char *source)
    {
        m_out.clear();
        try {
            m_scripter.SetSourceCode(QString::fromUtf8(source));
            m_scripter.Compile();
            m_scripter.Execute();
        } catch (const Exception &e) {
            m_out << QStringLiteral("error: ") + e.Message;
        }
        return m_out;
    }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    TVdScripter m_scripter;
    QStringList m_out;
};

} // namespace

TEST_F(JsonQueryScripts, FieldsPostAndThePanel)
{
    // Ad, KayitDate and Adet are fields 0 to 2, so Fields[3] compares equal to nil instead of
    // raising. Post(True) turns 2024-01-02 into 2024-01-02 00:00:00, while a plain Post stores
    // 2024-01-03 just as it was assigned.
    EXPECT_EQ(Run(R"({
        q = VandrelDataSetFromJSON('[{"Ad":"x","KayitDate":"2020-01-01T00:00:00Z","Adet":1}]');
        Out(q.Fields[0].FieldName);
        Out(q.Fields[2].FieldName);
        Out(q.Fields[3] == nil);
        Out(q.RowCount);
        q.Edit;
        q.FieldByName('KayitDate').AsString = '2024-01-02';
        q.Post(True);
        Out(q.Value(0, 1));
        q.Edit;
        q.FieldByName('KayitDate').AsString = '2024-01-03';
        q.Post;
        Out(q.Value(0, 1));
        FieldsToPanel(q, nil);
        PanelToFields(q, q);
        q.Free;
    })"),
              QStringList({"Ad", "Adet", "True", "1", "2024-01-02 00:00:00", "2024-01-03"}));
}
