#pragma once
// Writes an object's published properties as JSON and reads them back, through the
// meta-object system.
//
// The format: one JSON object per persistent object, members named after the properties in
// declaration order. Booleans, numbers and texts are JSON values of their kind; enumerations
// are their names and sets the names joined with "|"; colours are the ARGB word as a signed
// number, as scripts read colours (clRed is -65536), and read back in the unsigned spelling
// too. A property that holds a sub-object the object owns (a font, a brush...) is a nested
// object; one that refers to a component (a control, a form) is that component's name, or
// null, and is not restored on reading: references are wired by code, not by text. Events are
// not written.

#include <QString>
#include <QStringList>

class QObject;

class TUxObjectJSON {
public:
    // Names in excluded are left out (ASCII case ignored), at the top level.
    static QString ToJSON(const QObject *object, const QStringList &excluded = {});
    // Sets the properties named in the text (ASCII case ignored); unknown names and read-only
    // properties are skipped. Raises EConvertError for text that is not a JSON object or for a
    // value of the wrong kind.
    static void FromJSON(QObject *object, const QString &json);
    // Raise EFOpenError / EFCreateError when the file cannot be read or written.
    static void SaveToJSONFile(const QObject *object, const QString &fileName);
    static void LoadFromJSONFile(QObject *object, const QString &fileName);
    // Writes the JSON to the log ("vd.pack").
    static void Log(const QObject *object);
};
