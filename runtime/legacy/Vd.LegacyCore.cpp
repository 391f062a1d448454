// The small core objects and the URL routines.

#include "Vd.LegacyCore.h"

#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <atomic>

// ---------------------------------------------------------------------------------------------
// URLs

namespace {

// The fallback that Current hands out while no other handler is installed.
class TSystemUrlHandler final : public IVdUrlHandler {
public:
    void Open(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

// Holds a borrowed pointer: whoever installs a handler keeps it alive until it is replaced or
// reset with nullptr.
std::atomic<IVdUrlHandler *> g_urlHandler{nullptr};

bool IsAllowedScheme(const QString &scheme)
{
    // Compared as whole names without regard to case: "HTTPS" passes, while "file" and an empty
    // scheme do not.
    static const char *const kSchemes[] = {"http", "https", "mailto", "tel", "sms"};
    for (const char *allowed : kSchemes)
        if (scheme.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsKept(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    // The characters that have a meaning in a query (& = ? # + %) are not in this set, so encoded
    // text cannot end its own value or begin another parameter.
    return QStringView(u"@!$'()*-._").contains(QChar(c));
}

} // namespace

void TVdUrlHandler::Set(IVdUrlHandler *handler)
{
    g_urlHandler = handler;
}

IVdUrlHandler &TVdUrlHandler::Current()
{
    static TSystemUrlHandler system;
    // Loaded once, so the null test and the dereference see the same pointer even if Set runs in
    // between.
    IVdUrlHandler *handler = g_urlHandler.load();
    return handler ? *handler : system;
}

void OpenSystemUrl(const QString &url)
{
    if (url.trimmed().isEmpty())
        return;
    // Strict parsing turns down a malformed address, such as one with a broken percent escape,
    // where the tolerant mode would repair it and go on.
    const QUrl parsed(url, QUrl::StrictMode);
    // Text without a scheme, such as "page.html", parses as a relative address and is stopped here
    // by its empty scheme.
    if (!parsed.isValid() || !IsAllowedScheme(parsed.scheme()))
        return;
    // The message, phone and mail routines pass through here as well, so the scheme list has this
    // one place to be kept in.
    TVdUrlHandler::Current().Open(parsed);
}

QString EncodeUrlComponent(const QString &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString result;
    result.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        // Plain char may be signed; a byte above 0x7F would then be negative, and the shift below
        // would index outside kHex.
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80 && IsKept(b)) {
            result += QChar(b);
        } else if (b == ' ') {
            result += QStringLiteral("%20");
        } else {
            result += QLatin1Char('%');
            // The high half of the byte comes first: "é" is C3 A9 in UTF-8, and C3 gives kHex[12]
            // and kHex[3], so the text becomes "%C3%A9".
            result += QLatin1Char(kHex[b >> 4]);
            result += QLatin1Char(kHex[b & 15]);
        }
    }
    return result;
}

void OpenSmsComposer(const QString &phoneNumber, const QString &body)
{
    // Both parts are encoded before they are joined: number 123 with body "a&b" becomes
    // "sms:123?body=a%26b", so the "&" stays part of the message.
    QString url = QStringLiteral("sms:") + EncodeUrlComponent(phoneNumber);
    if (!body.isEmpty())
        url += QStringLiteral("?body=") + EncodeUrlComponent(body);
    OpenSystemUrl(url);
}

void DialPhoneNumber(const QString &phoneNumber)
{
    OpenSystemUrl(QStringLiteral("tel:") + EncodeUrlComponent(phoneNumber));
}

void OpenMailComposer(const QString &recipient, const QString &subject, const QString &body)
{
    OpenSystemUrl(QStringLiteral("mailto:") + EncodeUrlComponent(recipient) + QStringLiteral("?subject=") +
                  EncodeUrlComponent(subject) + QStringLiteral("&body=") + EncodeUrlComponent(body));
}

// ---------------------------------------------------------------------------------------------
// The objects

void TVdUtils::SaveToClipBoard(const QString &data)
{
    // The clipboard belongs to QGuiApplication, so a process without a GUI application leaves
    // here. Trimming serves the test alone; the text is stored with its blanks.
    if (data.trimmed().isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(data);
}

int TVdMath::GenerateRandom(int minRange, int maxRange)
{
    if (maxRange <= minRange)
        return minRange;
    // Computed in 64 bits, since the full int range spans 4294967295, which int cannot hold.
    const auto span = quint64(std::int64_t(maxRange) - minRange);
    // bounded excludes its argument: for 5 and 8 the span is 3, the draw is 0 to 2 and the result
    // 5 to 7.
    return int(std::int64_t(minRange) + std::int64_t(QRandomGenerator::global()->bounded(span)));
}

void TvdUnit::Run()
{
    if (FCallerFormNameAs.isEmpty())
        FCallerFormNameAs = QStringLiteral("CallerForm");
    // The form is exposed before the unit runs, so its name is already there when the unit's code
    // starts. A caller form that was freed or not set is passed on as null.
    if (TVandrelRttiBridge::ExposeFormHook)
        TVandrelRttiBridge::ExposeFormHook(FCallerForm.data(), FCallerFormNameAs);
    if (TVandrelRttiBridge::RunUnitHook)
        TVandrelRttiBridge::RunUnitHook(FUnitName);
}

QString TVdPlatformInfo::GetOS() const
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#else
    return QString();
#endif
}

// ---------------------------------------------------------------------------------------------
// Script classes

namespace {

using M = TdiVirtualMachine;

QString Text(M *m, int i) { return m->GetInputArgAsString(i); }

void OpenURLProc(void *, M *m) { OpenSystemUrl(Text(m, 0)); }
void OpenSMSProc(void *, M *m) { OpenSmsComposer(Text(m, 0), Text(m, 1)); }
void DialProc(void *, M *m) { DialPhoneNumber(Text(m, 0)); }
void OpenEmailProc(void *, M *m) { OpenMailComposer(Text(m, 0), Text(m, 1), Text(m, 2)); }

// Columns are name, argument count, result kind, handler, class-method flag, number of optional
// arguments and parameter hints. The two counts are written by hand and must match the hints, as 3
// and 3 do for OpenEmail's three parameters.
const TdiMethodRow kOSMethods[] = {
    {u"OpenURL", 1, tkNone, &OpenURLProc, true, 1, u"AUrl:String"},
    {u"OpenSMS", 2, tkNone, &OpenSMSProc, true, 2, u"APhoneNumber:String; ABody:String"},
    {u"Dial", 1, tkNone, &DialProc, true, 1, u"APhoneNumber:String"},
    {u"OpenEmail", 3, tkNone, &OpenEmailProc, true, 3, u"ARecipient:String; ASubject:String; ABody:String"},
};

} // namespace

void TVdLegacyCore::RegisterScriptClasses(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    const struct {
        TClass Class;
        const char *Name;
    } classes[] = {
        {&TVdUtils::staticMetaObject, "TVdUtils"},
        {&TVdMath::staticMetaObject, "TVdMath"},
        {&TvdUnit::staticMetaObject, "TvdUnit"},
        {&TVandrelOS::staticMetaObject, "TVandrelOS"},
        {&TVdPlatformInfo::staticMetaObject, "TVdPlatformInfo"},
    };
    for (const auto &c : classes)
        scripter->DefineClassByRTTI(c.Class, QString::fromLatin1(c.Name), kDefaultVisibilityFilter, false, roInclude);
    // Has to follow the loop above: the class is looked up by name and dereferenced at once, so it
    // must be defined by then.
    DefineMethodRows(*scripter->ClassByName(u"TVandrelOS"), kOSMethods, scripter); // data makes a handler assigned

    // One instance of each for the whole process; the system globals add them under these names.
    static TVdUtils utils;
    static TVdMath math;
    static TVandrelOS os;
    static TVdPlatformInfo platform;
    // The globals receive plain pointers to function statics, which stay valid after this call
    // returns and must not be deleted. Registering another scripter hands over the same four
    // objects again.
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdUtils"), &utils);
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdMath"), &math);
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("VandrelOS"), &os);
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("Platform"), &platform);
}
