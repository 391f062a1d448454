#pragma once
// Small objects older scripts reach through script classes and the global objects "vdUtils",
// "vdMath", "VandrelOS" and "Platform": the clipboard, random integers, running another unit
// with the calling form visible to it, opening web, message, phone and mail addresses, and the
// operating system's name. Also the URL routines the rest of the program opens links with.
//
// Opening is limited to the schemes http, https, mailto, tel and sms: an address a script or a
// server hands over can never start a program or open a local file through another scheme.

#include "System.Classes.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class TdiCustomScripter;
class TComponent;

// Where opened addresses go; tests install their own and see the addresses.
class IVdUrlHandler {
public:
    virtual ~IVdUrlHandler() = default;
    virtual void Open(const QUrl &url) = 0;
};

class TVdUrlHandler {
public:
    TVdUrlHandler() = delete;
    // nullptr restores the system's handler. Not owned.
    static void Set(IVdUrlHandler *handler);
    static IVdUrlHandler &Current();
};

// Opens url with the system's handler for its scheme. Blank, unparsable or not one of the
// allowed schemes: nothing opens. Nothing is reported either way.
void OpenSystemUrl(const QString &url);
// "sms:" with the number and, when there is one, "?body=" and the text, both encoded.
void OpenSmsComposer(const QString &phoneNumber, const QString &body);
// "tel:" with the number encoded.
void DialPhoneNumber(const QString &phoneNumber);
// "mailto:" with the recipient, "?subject=" and "&body=", all encoded; both parts always there.
void OpenMailComposer(const QString &recipient, const QString &subject, const QString &body);
// Keeps letters, digits, "@" and ! $ ' ( ) * - . _; every other character as %XX of its UTF-8
// bytes; a blank as %20.
QString EncodeUrlComponent(const QString &text);

class TVdUtils : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdUtils() = default;
    // Puts data on the clipboard as it is; a text of blanks, or no clipboard, changes nothing.
    Q_INVOKABLE void SaveToClipBoard(const QString &data);
};

class TVdMath : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdMath() = default;
    // A number from minRange up to but excluding maxRange; minRange when the range is empty.
    Q_INVOKABLE int GenerateRandom(int minRange, int maxRange);
};

// Runs another script unit with the calling form made visible to it.
class TvdUnit : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString UnitName READ GetUnitName WRITE SetUnitName)
    Q_PROPERTY(TComponent *CallerForm READ GetCallerForm WRITE SetCallerForm)
    Q_PROPERTY(QString CallerFormNameAs READ GetCallerFormNameAs WRITE SetCallerFormNameAs)
    Q_PROPERTY(QString fUnitName READ GetUnitName WRITE SetUnitName)
    Q_PROPERTY(TComponent *fCallerForm READ GetCallerForm WRITE SetCallerForm)
    Q_PROPERTY(QString fCallerFormNameAs READ GetCallerFormNameAs WRITE SetCallerFormNameAs)

public:
    Q_INVOKABLE TvdUnit() = default;

    QString GetUnitName() const { return FUnitName; }
    void SetUnitName(const QString &name) { FUnitName = name; }
    TComponent *GetCallerForm() const { return FCallerForm.data(); }
    void SetCallerForm(TComponent *form) { FCallerForm = form; }
    QString GetCallerFormNameAs() const { return FCallerFormNameAs; }
    void SetCallerFormNameAs(const QString &name) { FCallerFormNameAs = name; }

    // Exposes CallerForm as CallerFormNameAs ("CallerForm" when empty, kept so) and runs the
    // unit, through the runtime's hooks; outside a prepared runtime only the name is set.
    Q_INVOKABLE void Run();

private:
    QString FUnitName;
    QPointer<TComponent> FCallerForm; // not owned; nil once freed
    QString FCallerFormNameAs;
};

class TVandrelOS : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVandrelOS() = default;
    Q_INVOKABLE void OpenURL(const QString &url) { OpenSystemUrl(url); }
    Q_INVOKABLE void OpenSMS(const QString &phoneNumber, const QString &body) { OpenSmsComposer(phoneNumber, body); }
    Q_INVOKABLE void Dial(const QString &phoneNumber) { DialPhoneNumber(phoneNumber); }
    Q_INVOKABLE void OpenEmail(const QString &recipient, const QString &subject, const QString &body)
    {
        OpenMailComposer(recipient, subject, body);
    }
};

class TVdPlatformInfo : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString OS READ GetOS)
public:
    Q_INVOKABLE TVdPlatformInfo() = default;
    // "windows", "macos", "ios" or "android"; empty on any other system.
    QString GetOS() const;
};

class TVdLegacyCore {
public:
    TVdLegacyCore() = delete;
    // Defines "TVdUtils", "TVdMath", "TvdUnit", "TVandrelOS" (with its four class methods whose
    // arguments may all be left out, read as empty texts) and "TVdPlatformInfo" on scripter,
    // and hands the system globals the process's objects "vdUtils", "vdMath", "VandrelOS" and
    // "Platform".
    static void RegisterScriptClasses(TdiCustomScripter *scripter);
};
