#pragma once
// A text that many registry members hold alike: the name of the library whose registration
// defined them. Each distinct text is kept once for the life of the process (there are few:
// one per library), and a member holds a pointer to it rather than a string of its own.

#include <QString>

class TdiSharedText {
public:
    const QString &Get() const { return m_text ? *m_text : Empty(); }
    void Set(const QString &text) { m_text = text.isEmpty() ? nullptr : Intern(text); }

private:
    static const QString &Empty();
    static const QString *Intern(const QString &text);

    const QString *m_text = nullptr; // nullptr: empty
};
