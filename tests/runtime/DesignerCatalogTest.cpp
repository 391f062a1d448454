// The designer catalogue: its rows, the classes found for them, and their registration for
// form-text streaming once per process.

#include "Vd.DesignerCatalog.h"

#include "FMX.Controls.h"
#include "FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// A component of the layers above the runtime, as a form design names it.
class TVdChart : public TControl {
    Q_OBJECT
public:
    using TControl::TControl;
};

namespace {

const TComponentClass kChartClass{QStringLiteral("TVdChart"), &TVdChart::staticMetaObject,
                                  [](TComponent *owner) -> TComponent * { return new TVdChart(owner); }};
// Not persistent: the catalogue skips it.
const TComponentClass kPlainClass{QStringLiteral("TVdHTMLText"), &QObject::staticMetaObject,
                                  [](TComponent *) -> TComponent * { return nullptr; }};

int g_lookups = 0;

const TComponentClass *TestLookup(const QString &name)
{
    ++g_lookups;
    if (name.compare(QLatin1StringView("TVdChart"), Qt::CaseInsensitive) == 0)
        return &kChartClass;
    if (name == QLatin1StringView("TVdHTMLText"))
        return &kPlainClass;
    return nullptr;
}

} // namespace

TEST(DesignerCatalog, HoldsTheSeventyTwoEntriesInOrder)
{
    const std::vector<TVdDesignerComponentInfo> catalog = DesignerComponentCatalog();
    ASSERT_EQ(catalog.size(), 72u);
    EXPECT_EQ(catalog.front().ClassName, "TButton");
    EXPECT_EQ(catalog.front().DefaultWidth, 100);
    EXPECT_EQ(catalog.front().DefaultHeight, 32);
    EXPECT_EQ(catalog.back().ClassName, "TVDProGrid");
    EXPECT_EQ(catalog.back().DefaultWidth, 240);
    EXPECT_EQ(catalog.back().DefaultHeight, 160);

    QStringList square200, size220x140;
    for (const TVdDesignerComponentInfo &info : catalog) {
        if (info.DefaultWidth == 200 && info.DefaultHeight == 200)
            square200 << info.ClassName;
        if (info.DefaultWidth == 220 && info.DefaultHeight == 140)
            size220x140 << info.ClassName;
        EXPECT_TRUE(!info.DesignGuide || info.CanParent) << qPrintable(info.ClassName);
    }
    EXPECT_EQ(square200, QStringList({"TvdListView", "TVdProListView"}));
    EXPECT_EQ(size220x140, QStringList({"TVdPageControlContainer"}));

    // Framework rows carry the framework's classes; a class the build lacks is nil.
    EXPECT_EQ(catalog[0].CompClass->MetaObject, &TButton::staticMetaObject);
    EXPECT_EQ(catalog[18].CompClass->Name, "TLayout");
    EXPECT_EQ(catalog[9].ClassName, "TArcDial");
    EXPECT_EQ(catalog[9].CompClass, nullptr);
}

TEST(DesignerCatalog, FindsTheComponentLayersClassesThroughTheirLookups)
{
    EXPECT_EQ(ComponentClassByName(QStringLiteral("TVdChart")), nullptr);
    AddComponentClassLookup(&TestLookup);
    AddComponentClassLookup(&TestLookup); // once only
    g_lookups = 0;
    EXPECT_EQ(ComponentClassByName(QStringLiteral("tvdchart")), &kChartClass);
    EXPECT_EQ(g_lookups, 1);
    EXPECT_EQ(DesignerComponentCatalog()[54].CompClass, &kChartClass);
    // The framework's classes answer after the lookups, ignoring case.
    EXPECT_EQ(ComponentClassByName(QStringLiteral("tsearchbox"))->MetaObject->className(), QByteArray("TSearchBox"));
    RemoveComponentClassLookup(&TestLookup);
    EXPECT_EQ(ComponentClassByName(QStringLiteral("TVdChart")), nullptr);
}

// The first registration in a process: persistent classes the class registry does not know are
// registered, the rest are left; a second call does nothing at all. Run in a fresh process.
TEST(DesignerCatalogProcess, RegistersThePersistentClassesOncePerProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AddComponentClassLookup(&TestLookup);
            bool ok = !CatalogClassesRegistered() && !GetClass(QStringLiteral("TVdChart")) &&
                      !GetClass(QStringLiteral("TVdHTMLText"));
            const TComponentClass *button = GetClass(QStringLiteral("TButton"));
            RegisterCatalogClasses();
            const TComponentClass *chart = GetClass(QStringLiteral("TVdChart"));
            ok = ok && CatalogClassesRegistered() && chart && chart->MetaObject == &TVdChart::staticMetaObject &&
                 !GetClass(QStringLiteral("TVdHTMLText")) && GetClass(QStringLiteral("TButton")) == button;
            g_lookups = 0;
            RegisterCatalogClasses();
            ok = ok && g_lookups == 0;
            std::cerr << (ok ? "registered" : "wrong") << std::endl;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "registered");
}

#include "DesignerCatalogTest.moc"
