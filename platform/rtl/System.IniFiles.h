#pragma once
// INI files: "[Section]" lines and "Key=Value" lines.
//
// TMemIniFile reads the whole file into memory and writes it back whole with UpdateFile, so
// sections and keys that the program does not know survive a save. Section and key names
// compare ignoring ASCII case; names and values are trimmed; blank lines and ";" comment
// lines are not kept. Files are read and written as UTF-8 (a byte-order mark is skipped).
// TIniFile is the same store, written back after every change.
//
// UpdateFile replaces the file atomically (a temporary file renamed over it), so a reader
// never sees half a file; when FilePermissions is set, the file carries those permissions
// from the moment its first byte is written.

#include "System.SysUtils.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TMemIniFile {
public:
    // Reads FileName when it exists; a missing file gives an empty store.
    // Raises EFOpenError when the file exists but cannot be read.
    explicit TMemIniFile(QString fileName);
    virtual ~TMemIniFile() = default;

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    qint64 ReadInteger(const QString &section, const QString &ident, qint64 def) const;
    bool ReadBool(const QString &section, const QString &ident, bool def) const;

    virtual void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, qint64 value);
    void WriteBool(const QString &section, const QString &ident, bool value); // "1" / "0"

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // the key names
    virtual void EraseSection(const QString &section);
    virtual void DeleteKey(const QString &section, const QString &ident);
    void Clear();

    // The whole store as INI text, and back.
    QString GetText() const;
    void SetText(const QString &text);

    // Writes the store to FileName. Raises EFCreateError when that fails.
    void UpdateFile() const;

    std::optional<QFileDevice::Permissions> FilePermissions;

private:
    struct Entry {
        QString Name;
        QString Value;
    };
    struct Section {
        QString Name;
        std::vector<Entry> Entries;
    };

    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    static const Entry *FindEntry(const Section &s, const QString &name);

    QString m_fileName;
    std::vector<Section> m_sections;
};

class TIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;

    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
};
