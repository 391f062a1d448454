// A handler may free the object that raises its event, or the form that object is on: a sweep
// over every script class with events. For each class and each of its events, a unit binds a
// handler that frees the object (or its form) and then does to the object what makes controls
// raise events (sizes, texts, lines, items, values, focus, drop-downs, pickers). The host code
// that raised the event must find the object whole (under the sanitizers: no use after free),
// the script must meet it as gone at once, and it must be freed once the event is over.

#include "UiScriptHost.h"

#include "System.EventRaising.h"
#include "diRtti.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

struct TEventedClass {
    QString Name;
    QStringList Events;
};

// The registered classes a script can make with a form as owner (components) that have events
// a script can bind, each with those events.
std::vector<TEventedClass> EventedClasses(const TdiCustomScripter &scripter)
{
    std::vector<TEventedClass> classes;
    const TdiClasses &registry = scripter.Classes();
    for (int i = 0; i < registry.Count(); ++i) {
        const TdiClass *c = registry.Items(i);
        const QMetaObject *meta = c->ClassRef;
        if (!meta || !meta->inherits(&TComponent::staticMetaObject) || c->Name() != QString::fromLatin1(meta->className()))
            continue;
        TEventedClass row{c->Name(), {}};
        for (int p = 0; p < meta->propertyCount(); ++p) {
            const QMetaProperty property = meta->property(p);
            if (property.isWritable() && IsMethodType(property.metaType()))
                row.Events << QString::fromLatin1(property.name());
        }
        if (!row.Events.isEmpty())
            classes.push_back(std::move(row));
    }
    return classes;
}

// What makes controls raise their events; each step on its own, so a member the class lacks
// (or one the freed object no longer answers) only ends that step.
const char *const kTriggers[] = {
    "F.Show",
    "X.Width := 131",
    "X.Height := 47",
    "X.Position.X := 7",
    "X.Align := 9",
    "F.Width := 480",
    "X.Text := 'abc'",
    "X.Text := ''",
    "X.Lines.Add('one')",
    "X.Lines.Text := 'two'",
    "X.Items.Add('one')",
    "X.Items.Add('two')",
    "X.ItemIndex := 1",
    "X.Value := 3",
    "X.IsChecked := True",
    "X.IsExpanded := False",
    "X.IsExpanded := True",
    "X.Date := 45000",
    "X.SetFocus",
    "X.ResetFocus",
    "X.DropDown",
    "X.OpenPicker",
    "X.Click",
    "X.Visible := False",
    "X.Visible := True",
    "X.Enabled := False",
    "X.Enabled := True",
    "X.Repaint",
    "X.MakeScreenshot.Free",
    "X.Show",
    "X.Close",
    "F.Close",
};

// How a handler frees: the script's Free, a Release whose queue the handler runs itself, or the
// owner's DestroyComponents (then X's owner is O, a component of the form F; a form owns its
// own parts, which a script may not free).
enum class TFreeing { Free, ReleaseAndRunTheQueue, DestroyComponents };

// A unit that makes the class's object on a form, binds the events to a handler that frees
// `freed` (X, the object, or F, its form) and runs every trigger. It shows "fired <event>" for
// each handler run and "gone" or "still there" for what the script met right after the free.
QString SweepUnit(const QString &className, const QStringList &events, const char *freed, TFreeing freeing)
{
    const QString how = freeing == TFreeing::Free                ? QStringLiteral("%1.Free;")
                        : freeing == TFreeing::DestroyComponents ? QStringLiteral("O.DestroyComponents;")
                                                                 : QStringLiteral("%1.Release;\n    Application.ProcessMessages;");
    // Once freed, the object's later events (the form's, from the event loop) find it gone.
    QString unit = QStringLiteral("var F, O, X;\nprocedure Gone;\nbegin\n  try\n    %2\n    try\n      %1.Tag := 1;\n"
                                  "      ShowMessage('still there');\n    except\n      ShowMessage('gone');\n    end;\n"
                                  "  except\n    ShowMessage('already gone');\n  end;\nend;\n")
                       .arg(QString::fromLatin1(freed), QString(how).replace(QStringLiteral("%1"), QString::fromLatin1(freed)));
    for (const QString &event : events)
        unit += QStringLiteral("procedure On%1(Sender);\nbegin\n  ShowMessage('fired %1');\n  Gone;\nend;\n").arg(event);
    // A class the script cannot make with an owner is left out by the script itself.
    unit += QStringLiteral("begin\n  F := TForm.Create(nil);\n  O := TComponent.Create(F);\n"
                           "  try X := %1.Create(%2); except ShowMessage('not made'); end;\n"
                           "  try X.Parent := F; except end;\n")
                .arg(className, freeing == TFreeing::DestroyComponents ? QStringLiteral("O") : QStringLiteral("F"));
    for (const QString &event : events)
        unit += QStringLiteral("  try X.%1 := 'On%1'; except end;\n").arg(event);
    for (const char *trigger : kTriggers)
        unit += QStringLiteral("  try %1; except end;\n").arg(QString::fromLatin1(trigger));
    unit += QStringLiteral("  try F.Free; except end;\nend.\n");
    return unit;
}

struct TSweepResult {
    std::set<std::pair<QString, QString>> Fired; // (class, event) whose handler ran
    std::set<QString> MetGone;                   // classes whose handler met what it freed as gone
    QStringList Faults;
};

// Runs the sweep: one unit per class and event freeing the object, or one per class freeing the
// form from every event at once.
TSweepResult Sweep(const char *freed, bool eventByEvent, TFreeing freeing = TFreeing::Free)
{
    TSweepResult result;
    TUiScriptHost host;
    for (const TEventedClass &c : EventedClasses(host.scripter)) {
        std::vector<QStringList> units;
        if (eventByEvent)
            for (const QString &event : c.Events)
                units.push_back({event});
        else
            units.push_back(c.Events);
        for (const QStringList &events : units) {
            const QString error = host.RunAlone(SweepUnit(c.Name, events, freed, freeing));
            // What the event loop's next turn and the project's close do.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FreeDeferredObjects();
            const QString where = c.Name + u'.' + events.join(u',');
            if (!error.isEmpty())
                result.Faults << where + QStringLiteral(": ") + error;
            // A form's OnHide, OnDeactivate and OnDestroy also run while its own free is under
            // way (the sweep's last step frees it): its owner's DestroyComponents has nothing left
            // to free then.
            const bool ownFreeUnderWay = freeing == TFreeing::DestroyComponents && events.size() == 1
                                         && QStringList({"OnHide", "OnDeactivate", "OnDestroy"}).contains(events[0]);
            if (host.shown.contains(QStringLiteral("still there")) && !ownFreeUnderWay)
                result.Faults << where + QStringLiteral(": the script still reached what it freed");
            if (DeferredFreeCount() != 0)
                result.Faults << where + QStringLiteral(": a free still waits after the event");
            if (host.shown.contains(QStringLiteral("gone")))
                result.MetGone.insert(c.Name);
            for (const QString &line : host.shown)
                if (line.startsWith(QStringLiteral("fired ")))
                    result.Fired.insert({c.Name, line.mid(6)});
        }
    }
    return result;
}

} // namespace

TEST(HandlerFreesSender, EveryEventOfEveryClassMayFreeItsSender)
{
    const TSweepResult sweep = Sweep("X", true);
    EXPECT_TRUE(sweep.Faults.isEmpty()) << sweep.Faults.join(u'\n').toStdString();
    // The sweep reaches the events that used to pull the object from under its own code.
    const std::pair<QString, QString> reached[] = {
        {QStringLiteral("TEdit"), QStringLiteral("OnChangeTracking")},
        {QStringLiteral("TMemo"), QStringLiteral("OnChange")},
        {QStringLiteral("TMemo"), QStringLiteral("OnChangeTracking")},
        {QStringLiteral("TDateEdit"), QStringLiteral("OnOpenPicker")},
        {QStringLiteral("TComboBox"), QStringLiteral("OnPopup")},
        {QStringLiteral("TVDProComboBox"), QStringLiteral("OnEnter")},
        {QStringLiteral("TExpander"), QStringLiteral("OnResize")},
        {QStringLiteral("TButton"), QStringLiteral("OnResize")},
        {QStringLiteral("TForm"), QStringLiteral("OnResize")},
        {QStringLiteral("TForm"), QStringLiteral("OnHide")},
    };
    for (const auto &pair : reached)
        EXPECT_TRUE(sweep.Fired.count(pair)) << pair.first.toStdString() << '.' << pair.second.toStdString() << " never fired";
}

TEST(HandlerFreesSender, EveryEventOfEveryClassMayFreeTheFormItIsOn)
{
    const TSweepResult sweep = Sweep("F", false);
    EXPECT_TRUE(sweep.Faults.isEmpty()) << sweep.Faults.join(u'\n').toStdString();
    EXPECT_TRUE(sweep.Fired.count({QStringLiteral("TEdit"), QStringLiteral("OnChangeTracking")}));
}

// The owner's DestroyComponents frees the raising object with the rest: its free waits as a
// Free of it would, while the others go at once.
TEST(HandlerFreesSender, EveryEventOfEveryClassMayDestroyTheComponentsOfItsOwner)
{
    const TSweepResult sweep = Sweep("X", true, TFreeing::DestroyComponents);
    EXPECT_TRUE(sweep.Faults.isEmpty()) << sweep.Faults.join(u'\n').toStdString();
    const std::pair<QString, QString> reached[] = {
        {QStringLiteral("TEdit"), QStringLiteral("OnChangeTracking")},
        {QStringLiteral("TComboEdit"), QStringLiteral("OnChangeTracking")},
        {QStringLiteral("TNumberBox"), QStringLiteral("OnChangeTracking")},
        {QStringLiteral("TMemo"), QStringLiteral("OnChange")},
        {QStringLiteral("TPaintBox"), QStringLiteral("OnPaint")},
        {QStringLiteral("TPaintBox"), QStringLiteral("OnPainting")},
        {QStringLiteral("TDateEdit"), QStringLiteral("OnOpenPicker")},
        {QStringLiteral("TComboBox"), QStringLiteral("OnPopup")},
        {QStringLiteral("TButton"), QStringLiteral("OnResize")},
    };
    for (const auto &pair : reached)
        EXPECT_TRUE(sweep.Fired.count(pair)) << pair.first.toStdString() << '.' << pair.second.toStdString() << " never fired";
    EXPECT_TRUE(sweep.MetGone.count(QStringLiteral("TEdit")));
}

// A form's Release is a free that waits for the loop: a handler that runs the loop itself
// (ProcessMessages) brings it due while the event is still being raised.
TEST(HandlerFreesSender, EveryEventOfEveryClassMayReleaseTheFormItIsOnAndRunTheQueue)
{
    const TSweepResult sweep = Sweep("F", false, TFreeing::ReleaseAndRunTheQueue);
    EXPECT_TRUE(sweep.Faults.isEmpty()) << sweep.Faults.join(u'\n').toStdString();
    for (const char *name : {"TButton", "TEdit", "TForm"})
        EXPECT_TRUE(sweep.MetGone.count(QString::fromLatin1(name))) << name << ": the queue never freed the form";
}
