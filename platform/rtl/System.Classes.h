#pragma once
// String lists: TStrings (the shared behaviour) and TStringList (the stored list).

#include "System.Object.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TStrings"); }

    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString &s);
    virtual TObject *GetObject(int index) const;
    virtual void PutObject(int index, TObject *object);
    virtual void Insert(int index, const QString &s) = 0;
    virtual void InsertObject(int index, const QString &s, TObject *object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int IndexOf(const QString &s) const;
    virtual int Add(const QString &s);
    int AddObject(const QString &s, TObject *object);
    void AddStrings(const TStrings &other);
    void Assign(const TStrings &other);
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    QString operator[](int index) const { return Get(index); }
    QString Strings(int index) const { return Get(index); }
    TObject *Objects(int index) const { return GetObject(index); }
    int IndexOfObject(const TObject *object) const;
    int IndexOfName(const QString &name) const;
    void Move(int from, int to);
    void Exchange(int a, int b);

    // Lines joined with LineBreak after each; setting splits at CR, LF and CRLF.
    QString GetText() const;
    virtual void SetText(const QString &text);
    // Items separated by Delimiter; items with blanks, quotes or delimiters are quoted.
    QString GetDelimitedText() const;
    void SetDelimitedText(const QString &text);
    QString GetCommaText() const;
    void SetCommaText(const QString &text);

    // name=value lines.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString &name) const;
    void SetValue(const QString &name, const QString &value);

    QStringList ToStringList() const;

    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');
    bool StrictDelimiter = false;
    QString LineBreak = QStringLiteral("\n");

protected:
    void CheckIndex(int index) const;
    virtual int CompareStrings(const QString &a, const QString &b) const;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
    ~TStringList() override;

    QString ClassName() const override { return QStringLiteral("TStringList"); }

    int Count() const override { return int(m_items.size()); }
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    TObject *GetObject(int index) const override;
    void PutObject(int index, TObject *object) override;
    void Insert(int index, const QString &s) override;
    void InsertObject(int index, const QString &s, TObject *object) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const QString &s) const override;
    int Add(const QString &s) override;
    int AddObjectSorted(const QString &s, TObject *object);

    // Binary search in a sorted list: true when found; index is the match or the insert point.
    bool Find(const QString &s, int &index) const;
    void Sort();
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool GetCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value);

    TDuplicates Duplicates = TDuplicates::dupIgnore;
    bool OwnsObjects = false;

protected:
    int CompareStrings(const QString &a, const QString &b) const override;

private:
    struct Item {
        QString text;
        TObject *object = nullptr;
    };
    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};
