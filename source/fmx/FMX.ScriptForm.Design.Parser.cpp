// Parser of textual form designs.

#include "FMX.ScriptForm.Design.h"

namespace {

// Turns the text of a form design into a tree of TDesignObject values by recursive descent,
// working on characters directly with no separate token stage. ParseFormDesign makes one parser
// for one text, and ParseRoot reads a single outermost block. ParseObject calls itself for nested
// blocks and ParseProperty for everything else, and ParseValue picks a value reader by the first
// character. These methods share one position and one line number. Malformed text ends the parse
// with EParserError, so a caller gets a whole tree or none.
bool IsIdentStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsIdentPart(QChar c)
{
    return IsIdentStart(c) || (c >= u'0' && c <= u'9');
}

// Returns -1 for other characters, including the null one Peek gives at the end, so digit loops
// stop there.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// One object reads one text once. The text is held by reference, so the string must outlive the
// parser.
class TDesignParser {
public:
    explicit TDesignParser(const QString &text) : m_text(text) {}

    TDesignObject ParseRoot()
    {
        SkipBlanks();
        TDesignObject root = ParseObject();
        SkipBlanks();
        if (!AtEnd())
            Error(QStringLiteral("Unexpected text after the last end"));
        return root;
    }

private:
    // Being noreturn lets ParseValue end in this call without returning a value.
    [[noreturn]] void Error(const QString &message) const
    {
        throw EParserError(QStringLiteral("Line %1: %2").arg(m_line).arg(message));
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Gives a null character beyond the end instead of reading outside the text, so scanning loops
    // need no end check of their own when their condition rejects that character.
    QChar Peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            const QChar c = Peek();
            if (c == u'\n')
                ++m_line;
            if (!c.isSpace())
                return;
            ++m_pos;
        }
    }

    void Expect(QChar c)
    {
        SkipBlanks();
        if (Peek() != c)
            Error(QStringLiteral("'%1' expected").arg(c));
        ++m_pos;
    }

    QString Ident()
    {
        SkipBlanks();
        if (!IsIdentStart(Peek()))
            Error(QStringLiteral("Identifier expected"));
        const qsizetype start = m_pos;
        while (IsIdentPart(Peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A name with dotted parts: "Position.X", "TextSettings.Font.Style".
    QString DottedIdent()
    {
        QString name = Ident();
        while (Peek() == u'.' && IsIdentStart(Peek(1))) {
            ++m_pos;
            name += u'.' + Ident();
        }
        return name;
    }

    bool PeekWord(const char *word)
    {
        SkipBlanks();
        const QLatin1StringView w(word);
        if (m_pos + w.size() > m_text.size())
            return false;
        if (QStringView(m_text).mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // A longer identifier must not match: for "end", the property name "EndValue" is refused
        // because 'V' continues the identifier.
        return !IsIdentPart(Peek(w.size()));
    }

    // Takes the closing "end" of a block when it comes next.
    bool AtBlockEnd()
    {
        SkipBlanks();
        if (AtEnd())
            Error(QStringLiteral("'end' expected"));
        if (!PeekWord("end"))
            return false;
        Ident();
        return true;
    }

    // Blanks must already be skipped on entry, as both callers see to, so that Line is the line of
    // the opening keyword.
    TDesignObject ParseObject()
    {
        TDesignObject object;
        object.Line = m_line;
        if (PeekWord("inherited"))
            object.Inherited = true;
        else if (!PeekWord("object") && !PeekWord("inline"))
            Error(QStringLiteral("'object' expected"));
        Ident();
        // This may be a name or a class, and only a following colon tells which. "object Button1:
        // TButton" fills both fields, while "object TButton" leaves Name empty.
        QString first = Ident();
        SkipBlanks();
        if (Peek() == u':') {
            ++m_pos;
            object.Name = first;
            object.ClassName = Ident();
        } else {
            object.ClassName = first;
        }
        SkipBlanks();
        if (Peek() == u'[') { // position among the inherited children: not needed here
            while (!AtEnd() && Peek() != u']')
                ++m_pos;
            Expect(u']');
        }
        for (;;) {
            // The end test comes first, since "end" would otherwise be read as a property name.
            if (AtBlockEnd())
                return object;
            if (PeekWord("object") || PeekWord("inherited") || PeekWord("inline"))
                object.Children.push_back(ParseObject());
            else
                object.Properties.push_back(ParseProperty());
        }
    }

    TDesignProperty ParseProperty()
    {
        TDesignProperty property;
        property.Line = m_line;
        property.Name = DottedIdent();
        Expect(u'=');
        property.Value = ParseValue();
        return property;
    }

    TDesignValue ParseValue()
    {
        SkipBlanks();
        const QChar c = Peek();
        if (c == u'\'' || c == u'#')
            return ParseString();
        if (c == u'-' || c == u'+' || c == u'$' || c.isDigit())
            return ParseNumber();
        if (c == u'[')
            return ParseSet();
        if (c == u'(')
            return ParseList();
        if (c == u'<')
            return ParseCollection();
        if (c == u'{')
            return ParseBinary();
        // A bare word becomes Ident whatever it means. Whether it is True, nil, an enumeration
        // name or a component is settled when the value is applied to a property.
        if (IsIdentStart(c)) {
            TDesignValue value;
            value.Kind = TDesignValue::TKind::Ident;
            value.Text = DottedIdent();
            return value;
        }
        Error(QStringLiteral("Invalid property value"));
    }

    // 'quoted' parts ('' is one quote) and #nn characters, adjacent or joined by '+'.
    TDesignValue ParseString()
    {
        TDesignValue value;
        value.Kind = TDesignValue::TKind::String;
        for (;;) {
            const QChar c = Peek();
            if (c == u'\'') {
                ++m_pos;
                for (;;) {
                    if (AtEnd() || Peek() == u'\n')
                        Error(QStringLiteral("Unterminated string"));
                    if (Peek() == u'\'') {
                        // A quote followed by another stands for one quote: in 'It''s' the first
                        // of the pair is stepped over and the second appended, giving It's. A
                        // single quote ends the part.
                        if (Peek(1) != u'\'')
                            break;
                        ++m_pos;
                    }
                    value.Text += Peek();
                    ++m_pos;
                }
                ++m_pos;
            } else if (c == u'#') {
                ++m_pos;
                const qsizetype start = m_pos;
                while (Peek().isDigit())
                    ++m_pos;
                bool ok = false;
                // "#13" appends the character with code 13. A '#' without digits fails the
                // conversion, and a code above 0xFFFF would not fit in one QChar.
                const uint code = QStringView(m_text).mid(start, m_pos - start).toUInt(&ok);
                if (!ok || code > 0xFFFF)
                    Error(QStringLiteral("Invalid character code"));
                value.Text += QChar(char16_t(code));
            } else {
                // A '+' may come after blanks or on a later line, so look ahead and go back if
                // there is none. The line number is restored too, or the same line breaks would be
                // counted twice.
                const qsizetype save = m_pos;
                const int saveLine = m_line;
                SkipBlanks();
                if (Peek() == u'+') {
                    ++m_pos;
                    SkipBlanks();
                    if (Peek() == u'\'' || Peek() == u'#')
                        continue;
                    Error(QStringLiteral("String expected"));
                }
                // Parts separated by blanks alone are not joined, so ParseList reads ('a' 'b') as
                // two items.
                m_pos = save;
                m_line = saveLine;
                return value;
            }
        }
    }

    TDesignValue ParseNumber()
    {
        TDesignValue value;
        bool negative = false;
        if (Peek() == u'-' || Peek() == u'+') {
            negative = Peek() == u'-';
            ++m_pos;
        }
        if (Peek() == u'$') {
            ++m_pos;
            const qsizetype start = m_pos;
            while (HexDigit(Peek()) >= 0)
                ++m_pos;
            bool ok = false;
            // Reading as unsigned 64-bit lets the top bit be set: $FF gives 255 and
            // $FFFFFFFFFFFFFFFF gives -1. A '$' without digits, or a value too large for 64 bits,
            // is an error.
            const quint64 bits = QStringView(m_text).mid(start, m_pos - start).toULongLong(&ok, 16);
            if (!ok)
                Error(QStringLiteral("Invalid number"));
            value.Integer = negative ? -qint64(bits) : qint64(bits);
            return value;
        }
        const qsizetype start = m_pos;
        bool isFloat = false;
        while (Peek().isDigit())
            ++m_pos;
        if (Peek() == u'.' && Peek(1).isDigit()) {
            isFloat = true;
            ++m_pos;
            while (Peek().isDigit())
                ++m_pos;
        }
        if (Peek() == u'e' || Peek() == u'E') {
            isFloat = true;
            ++m_pos;
            if (Peek() == u'-' || Peek() == u'+')
                ++m_pos;
            while (Peek().isDigit())
                ++m_pos;
        }
        // The sign is left out here and applied after conversion: "-1.5e2" converts "1.5e2" to 150
        // and stores -150. A sign or an exponent mark without digits leaves text that the
        // conversion rejects.
        const QStringView digits = QStringView(m_text).mid(start, m_pos - start);
        bool ok = false;
        if (isFloat) {
            value.Kind = TDesignValue::TKind::Float;
            value.Float = digits.toDouble(&ok);
            if (negative)
                value.Float = -value.Float;
        } else {
            value.Integer = digits.toLongLong(&ok);
            if (negative)
                value.Integer = -value.Integer;
        }
        if (!ok)
            Error(QStringLiteral("Invalid number"));
        return value;
    }

    // "[fsBold, fsItalic]": the names are kept trimmed.
    TDesignValue ParseSet()
    {
        TDesignValue value;
        value.Kind = TDesignValue::TKind::Set;
        ++m_pos;
        SkipBlanks();
        // An empty set is accepted only here. After a comma Ident demands another name, so
        // "[fsBold,]" is an error.
        if (Peek() == u']') {
            ++m_pos;
            return value;
        }
        for (;;) {
            value.Names.append(Ident());
            SkipBlanks();
            if (Peek() == u']') {
                ++m_pos;
                return value;
            }
            Expect(u',');
        }
    }

    TDesignValue ParseList()
    {
        TDesignValue value;
        value.Kind = TDesignValue::TKind::List;
        ++m_pos;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Error(QStringLiteral("')' expected"));
            if (Peek() == u')') {
                ++m_pos;
                return value;
            }
            // Items follow one another without commas, and going through ParseValue lets lists
            // nest and kinds mix.
            value.Items.push_back(ParseValue());
        }
    }

    TDesignValue ParseCollection()
    {
        TDesignValue value;
        value.Kind = TDesignValue::TKind::Collection;
        ++m_pos;
        for (;;) {
            SkipBlanks();
            if (Peek() == u'>') {
                ++m_pos;
                return value;
            }
            if (!PeekWord("item"))
                Error(QStringLiteral("'item' expected"));
            Ident();
            TDesignItem item;
            // AtBlockEnd takes the item's own "end", so the next turn starts at another "item" or
            // at '>'.
            while (!AtBlockEnd())
                item.Properties.push_back(ParseProperty());
            value.Collection.push_back(std::move(item));
        }
    }

    // "{ 0A1B ... }": hexadecimal bytes, spread over any number of lines.
    TDesignValue ParseBinary()
    {
        TDesignValue value;
        value.Kind = TDesignValue::TKind::Binary;
        ++m_pos;
        // Holds the first digit of a pair until the second arrives, and is -1 between pairs.
        // Blanks may fall inside a pair: "1 B" gives 1 << 4 | 11 = 27.
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Error(QStringLiteral("'}' expected"));
            const QChar c = Peek();
            ++m_pos;
            if (c == u'}')
                break;
            const int digit = HexDigit(c);
            if (digit < 0)
                Error(QStringLiteral("Invalid binary value"));
            if (high < 0) {
                high = digit;
            } else {
                value.Bytes.append(char(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0)
            Error(QStringLiteral("Invalid binary value"));
        return value;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

TDesignObject ParseFormDesign(const QString &text)
{
    return TDesignParser(text).ParseRoot();
}
