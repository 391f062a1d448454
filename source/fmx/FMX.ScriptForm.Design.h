#pragma once
// Textual form designs: the nested "object Name: TClass ... end" blocks that describe a form,
// its properties and its child components, and the reader that fills a form from them.
//
// The text is parsed into a tree first (TFormDesign), then applied to an existing root
// component. Child components are made only through the class registry (RegisterClass), so a
// design can build nothing that the program has not registered.

#include "System.Classes.h"
#include "diParser.h" // EParserError

#include <QByteArray>
#include <QMetaProperty>
#include <QVariant>
#include <QStringList>

#include <functional>
#include <vector>

struct TDesignProperty;

// One collection item: "item ... end" inside "< >".
struct TDesignItem {
    std::vector<TDesignProperty> Properties;
};

struct TDesignValue {
    enum class TKind { Integer, Float, String, Ident, Set, List, Collection, Binary };
    TKind Kind = TKind::Integer;
    qint64 Integer = 0;
    double Float = 0;
    QString Text;                     // String and Ident
    QStringList Names;                // Set: the element names, trimmed
    std::vector<TDesignValue> Items;  // List
    std::vector<TDesignItem> Collection;
    QByteArray Bytes;                 // Binary
};

struct TDesignProperty {
    QString Name; // may be dotted: "Position.X"
    TDesignValue Value;
    int Line = 0;
};

struct TDesignObject {
    QString Name;
    QString ClassName;
    bool Inherited = false; // "inherited": the component already exists
    int Line = 0;
    std::vector<TDesignProperty> Properties;
    std::vector<TDesignObject> Children;
};

// The published property of that name, ignoring ASCII case (invalid when there is none).
QMetaProperty FindDesignProperty(const QObject *object, const QString &name);
// A value of an enumeration or flags type, which may be 1, 2, 4 or 8 bytes wide.
QVariant IntegralVariant(QMetaType type, qint64 value);

// Parses a whole design text; raises EParserError ("Line %d: ...") on malformed text.
TDesignObject ParseFormDesign(const QString &text);

// Fills a root component from a design.
class TFormDesignReader {
public:
    // Told the name of an event handler the reader looks for. Designs name script routines,
    // which the root never has as methods, so every lookup fails and is then reported
    // through OnError as "Error reading <Component>.<Event>: ...".
    std::function<void(const QString &methodName)> OnFindMethod;
    // Told of a reading error; returns true when it is handled and reading goes on.
    // Without a handler, or when it returns false, the error is raised as EReadError.
    std::function<bool(const QString &message)> OnError;
    // Called once the root has read its own state: properties, children and references.
    std::function<void()> OnReadState;

    // Parses the text and applies it to root (the root block's class name is not used:
    // the root exists already). Raises EParserError, EClassNotFound or EReadError.
    void Read(TComponent *root, const QString &text);
    void Read(TComponent *root, const TDesignObject &design);

private:
    struct TFixup {
        QObject *Target;
        QString Property;
        QString ComponentName;
        QString Where;
    };

    void ReadObject(TComponent *component, const TDesignObject &design);
    void ReadChild(TComponent *parent, const TDesignObject &design);
    void ReadProperty(QObject *target, const QString &where, const TDesignProperty &property);
    void SetValue(QObject *target, const QString &where, const QString &name, const TDesignValue &value);
    void Fail(const QString &where, const QString &message);

    TComponent *m_root = nullptr;
    std::vector<TFixup> m_fixups;
};
