/*
 * Keeps an INI file as an ordered list of sections, each an ordered list of entries, so a save
 * writes them in the order they were read or added. Loading goes from bytes to text to SetText;
 * saving goes back through GetText and UpdateFile. Lookups are linear and return pointers into the
 * vectors, valid only until the vector they point into changes. TIniFile follows each WriteString,
 * EraseSection and DeleteKey with a rewrite of the whole file.
 */
#include "System.IniFiles.h"

#include <QFile>
#include "System.IOUtils.h"

#include <QSaveFile>

TMemIniFile::TMemIniFile(QString fileName) : m_fileName(std::move(fileName))
{
    // Uses the member, since the parameter has already been moved from.
    QFile file(m_fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    SetText(QString::fromUtf8(bytes));
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (SameText(s.Name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::FindSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

// The first match wins. SetText keeps repeated keys, so after "A=1" and "A=2" a read gives "1".
const TMemIniFile::Entry *TMemIniFile::FindEntry(const Section &s, const QString &name)
{
    for (const Entry &e : s.Entries)
        if (SameText(e.Name, name))
            return &e;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const Section *s = FindSection(section);
    const Entry *e = s ? FindEntry(*s, ident) : nullptr;
    return e ? e->Value : def;
}

qint64 TMemIniFile::ReadInteger(const QString &section, const QString &ident, qint64 def) const
{
    qint64 value = 0;
    // A value that is present but does not parse as an integer gives def too.
    return TryStrToInt64(ReadString(section, ident, QString()), value) ? value : def;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // A number other than 0 counts as true, so "2" reads as true; def travels as 1 or 0 and comes
    // back unchanged.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Section *s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{Trim(section), {}});
        // Taken after push_back, which may move the sections and leave earlier pointers dangling.
        s = &m_sections.back();
    }
    if (Entry *e = const_cast<Entry *>(FindEntry(*s, ident))) {
        e->Value = value;
        return;
    }
    s->Entries.push_back(Entry{Trim(ident), value});
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, qint64 value)
{
    // The call is virtual, so on a TIniFile this also saves the file.
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const Section *s = FindSection(section);
    return s && FindEntry(*s, ident);
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.Name;
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList names;
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->Entries)
            names << e.Name;
    return names;
}

void TMemIniFile::EraseSection(const QString &section)
{
    std::erase_if(m_sections, [&](const Section &s) { return SameText(s.Name, section); });
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    // Removes every entry of that name; erasing only the first would let a repeated key show
    // through with its later value.
    if (Section *s = FindSection(section))
        std::erase_if(s->Entries, [&](const Entry &e) { return SameText(e.Name, ident); });
}

void TMemIniFile::Clear()
{
    m_sections.clear();
}

QString TMemIniFile::GetText() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.Name + QLatin1String("]\n");
        for (const Entry &e : s.Entries)
            text += e.Name + QLatin1Char('=') + e.Value + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

void TMemIniFile::SetText(const QString &text)
{
    m_sections.clear();
    Section *current = nullptr;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = Trim(raw.toString());
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Drops the brackets: "[ Main ]" has 8 characters, mid(1, 6) gives " Main ", trimmed
            // to "Main".
            const QString name = Trim(line.mid(1, line.size() - 2));
            // A section that appears again continues the first one, which keeps its spelling and
            // place.
            current = FindSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current)
            continue; // a key before any section belongs nowhere
        // Only the first "=" splits: "url=a=b" has eq 3, giving the name "url" and the value
        // "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->Entries.push_back(Entry{line, QString()});
        else
            current->Entries.push_back(Entry{Trim(line.left(eq)), Trim(line.mid(eq + 1))});
    }
}

void TMemIniFile::UpdateFile() const
{
    // Permissions before the first byte: a file that must stay private is never readable by others.
    TFile::WriteAllBytes(m_fileName, GetText().toUtf8(), FilePermissions ? &*FilePermissions : nullptr);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Qualified, as a plain call would recurse into this override. If UpdateFile then raises, the
    // change stays in memory while the file keeps its old content.
    TMemIniFile::WriteString(section, ident, value);
    UpdateFile();
}

void TIniFile::EraseSection(const QString &section)
{
    TMemIniFile::EraseSection(section);
    // Saves even when no section matched.
    UpdateFile();
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TMemIniFile::DeleteKey(section, ident);
    UpdateFile();
}
