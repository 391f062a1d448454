// A script variable naming a freed object must reach nothing, also when the allocator has put a
// new object at the freed one's address: a sweep over every class a script can make runs
// tests/scripts/pas/sweeps/stale_reference.pas for the class (see the unit for what it does).

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"

#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Notes where the objects the unit made lived, by the handles it showed, while they lived.
class TStaleHost : public TUiScriptHost {
public:
    void ShowMessage(const QString &msg) override
    {
        TUiScriptHost::ShowMessage(msg);
        if (msg.startsWith(QLatin1String("old ")) || msg.startsWith(QLatin1String("new ")))
            addresses << static_cast<const void *>(TLiveObjects::Find(msg.mid(4).toLongLong()));
    }
    QList<const void *> addresses; // old, new, old, new, ...
};

QString SweepUnitText()
{
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/tests/scripts/pas/sweeps/stale_reference.pas"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(StaleReferences, AFreedObjectsVariableNeverReachesTheNextObjectOfItsClass)
{
    const QString unit = SweepUnitText();
    if (unit.isEmpty())
        GTEST_SKIP() << "VD_SOURCE_DIR is not set (run through ctest)";
    TStaleHost host;
    TFakeWebBrowserViews views; // no engine: the browsers' views are the light ones
    // What meeting the object as gone says (then where): the answer for an object that is not
    // live (Free) and for nil (any other member).
    static const QRegularExpression gone(
        QStringLiteral("^(read|write|call|free): (Free: the value is not a live object|Object or Record required to "
                       "access property: '(Tag|ClassName)'|Object required to access method: 'ClassName')"));
    ASSERT_TRUE(gone.isValid());
    QStringList faults;
    int made = 0, reused = 0;
    const TdiClasses &classes = host.scripter.Classes();
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        const QMetaObject *meta = c->ClassRef;
        if (meta && c->Name() != QString::fromLatin1(meta->className()))
            continue; // another name of a class swept under its own
        const bool component = meta && meta->inherits(&TComponent::staticMetaObject);
        QString source = unit;
        source.replace(QLatin1String("NewObject"), c->Name() + (component ? QStringLiteral(".Create(nil)") : QStringLiteral(".Create")));
        host.addresses.clear();
        const QString error = host.RunAlone(source);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeDeferredObjects();
        // A class without a constructor a script can call bare (or with an owner) is not swept.
        if (error.contains(QLatin1String("'Create'")) || host.shown.value(0).startsWith(QLatin1String("not made")))
            continue;
        if (!error.isEmpty()) {
            faults << c->Name() + QStringLiteral(": ") + error;
            continue;
        }
        ++made;
        bool sameAddress = false;
        for (qsizetype k = 0; k + 1 < host.addresses.size(); k += 2)
            sameAddress |= host.addresses[k] && host.addresses[k] == host.addresses[k + 1];
        reused += sameAddress;
        for (const QString &line : std::as_const(host.shown)) {
            if (!line.startsWith(QLatin1String("old ")) && !line.startsWith(QLatin1String("new ")) && !gone.match(line).hasMatch())
                faults << c->Name() + QStringLiteral(": ") + line;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    // The sweep reaches the classes, and the allocator reuses the address for most of them
    // (not under the address sanitizer, which keeps freed memory aside).
    EXPECT_GT(made, 150);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_GT(reused, made / 2);
#endif
    std::printf("%d classes made, %d with a new object at the freed one's address\n", made, reused);
}

namespace {

// A class scripts can make for a property of the given type: the first of these that is one,
// else the first registered class that is.
QString TargetClassFor(const TdiClasses &classes, const QMetaProperty &property)
{
    const QByteArray type = QByteArray(property.typeName()).chopped(1); // "TControl*" -> "TControl"
    if (type == "TObject")
        return QStringLiteral("TStringList");
    const QMetaObject *wanted = property.metaType().metaObject();
    if (!wanted)
        return QString();
    for (const char *name : {"TStringList", "TButton", "TForm", "TBitmap", "TMemo", "TFDMemTable", "TDataSource",
                             "TMemoryStream", "TBytesStream", "TActionList", "TUxGrid", "TListView", "TFDConnection"}) {
        const TdiClass *c = classes.ClassByName(QString::fromLatin1(name));
        if (c && c->ClassRef && c->ClassRef->inherits(wanted))
            return c->Name();
    }
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        if (c->ClassRef && c->ClassRef->inherits(wanted) && c->Name() == QString::fromLatin1(c->ClassRef->className()))
            return c->Name();
    }
    return QString();
}

QString MadeBy(const TdiClasses &classes, const QString &name)
{
    const TdiClass *c = classes.ClassByName(name);
    const bool component = c && c->ClassRef && c->ClassRef->inherits(&TComponent::staticMetaObject);
    return name + (component ? QStringLiteral(".Create(nil)") : QStringLiteral(".Create"));
}

} // namespace

// Every object property a script can write that keeps the object it is given (it reads that
// object back) lets go of it once the object is freed: it reads nil (or its holder's own object
// again), never the new object of the same class that took the freed one's place; a property
// that copies what it is given, or takes it over (the script's Free is then refused), is passed
// over.
TEST(StaleReferences, EveryReferencePropertyReadsNilOnceItsObjectIsFreed)
{
    TStaleHost host;
    TFakeWebBrowserViews views;
    const TdiClasses &classes = host.scripter.Classes();
    QStringList faults;
    int references = 0;
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        const QMetaObject *meta = c->ClassRef;
        if (!meta || c->Name() != QString::fromLatin1(meta->className()))
            continue;
        for (int p = 0; p < meta->propertyCount(); ++p) {
            const QMetaProperty property = meta->property(p);
            if (!property.isWritable() || !QByteArray(property.typeName()).endsWith('*'))
                continue;
            const QString name = QString::fromLatin1(property.name());
            if (name == QLatin1String("Parent") || name == QLatin1String("Owner"))
                continue; // the holder goes with its parent: no reference left to read
            const QString target = TargetClassFor(classes, property);
            if (target.isEmpty())
                continue;
            const QString source =
                QStringLiteral("var H, T, N, R;\nbegin\n  H := %1;\n  T := %2;\n  H.%3 := T;\n"
                               "  if H.%3 <> T then begin ShowMessage('copies'); Exit; end;\n"
                               "  try T.Free; except ShowMessage('kept'); Exit; end;\n"
                               "  N := %2;\n  if not Assigned(H) then begin ShowMessage('holder gone'); Exit; end;\n"
                               "  R := H.%3;\n  if not Assigned(R) then ShowMessage('nil') else if R = N then ShowMessage('stale')\n"
                               "  else ShowMessage('its own');\n"
                               "  N.Free;\n  H.Free;\nend.\n")
                    .arg(MadeBy(classes, c->Name()), MadeBy(classes, target), name);
            const QString error = host.RunAlone(source);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FreeDeferredObjects();
            if (!error.isEmpty() || host.shown.isEmpty())
                continue; // not made bare, or the property refuses the object
            if (host.shown.constFirst() == QLatin1String("nil"))
                ++references;
            else if (host.shown.constFirst().startsWith(QLatin1String("stale")))
                faults << c->Name() + u'.' + name + QStringLiteral(" (") + target + QStringLiteral("): ") + host.shown.constFirst();
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GT(references, 10);
    std::printf("%d reference properties read nil once their object is freed\n", references);
}
