/*
 * Checks which unit EntryUnitName picks as a project's entry, and the exact bytes SaveProjectsFile
 * writes.
 */
#include "Vd.ProjectCatalog.h"

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TVdProject WithUnits(std::initializer_list<const char *> names)
{
    TVdProject p;
    for (const char *n : names)
        p.Units.append({QString::fromUtf8(n), {}, {}});
    return p;
}

} // namespace

TEST(ProjectCatalog, EntryUnitName)
{
    // A unit named Main in any letter case wins, even when it is not first, and is reported as
    // "Main". Otherwise the first unit with a name is taken, and without one the result is empty.
    struct Case {
        TVdProject project;
        const char *entry;
    } cases[] = {
        {WithUnits({"Form1", "MAIN", "Helper"}), "Main"},
        {WithUnits({"Form1", "Helper"}), "Form1"},
        {WithUnits({"", "Helper"}), "Helper"},
        {WithUnits({"", ""}), ""},
        {WithUnits({}), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EntryUnitName(c.project), c.entry);
}

TEST(ProjectCatalog, SavedFileIsAnEscapedArrayWithABom)
{
    TVdProject p;
    p.Guid = "g";
    p.FirmGuid = "f";
    p.Name = "Demo";
    // Must not appear in the file: the expected bytes below have no such field.
    p.SourcePath = "/never/written";
    p.Units.append({"Main", QStringLiteral("a\tb\nş"), "object Form1"});
    TVdProject empty;
    empty.Name = "Empty";

    QTemporaryDir dir;
    const QString path = dir.filePath("projects.json");
    SaveProjectsFile(path, {p, empty});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              "\xEF\xBB\xBF"
              R"([{"Guid":"g","FirmGuid":"f","Name":"Demo","Description":"","Units":[)"
              R"({"UnitName":"Main","SourceCode":"a\u0009b\u000A\u015F","DesignResource":"object Form1"}]},)"
              R"({"Guid":"","FirmGuid":"","Name":"Empty","Description":"","Units":[]}])");

    // Missing folders are not created; the save raises.
    EXPECT_THROW(SaveProjectsFile(dir.filePath("no/such/dir/p.json"), {p}), EFCreateError);
}
