// A script variable naming a freed object must reach nothing, also when the allocator has put a
// new object at the freed one's address: a sweep over every class a script can make runs
// tests/scripts/pas/sweeps/stale_reference.pas for the class (see the unit for what it does).

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"

#include <QFile>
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
