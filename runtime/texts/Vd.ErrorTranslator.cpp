/*
 * Turns raw English error texts into explanations in the UI language by testing upper-cased text
 * against ordered phrase tables. A run-time text must first contain an error word; it then goes
 * through the general table, then the access violation table chosen by the host's stage marker,
 * then a catch-all sentence. A compile text has its own table and borrows the run-time path just
 * to get its position. Both results keep the raw text, either inside the explanation or as a
 * technical detail line. The tables are built once and not changed afterwards, so calls share no
 * other state.
 */
#include "Vd.ErrorTranslator.h"

#include "Vd.UiLan.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QRegularExpression>

#include <initializer_list>
#include <vector>

namespace {

// A rule holds when any of its alternatives holds; an alternative holds when all of its
// phrases occur in the upper-cased text.
using TAlternative = std::vector<QString>;

// One row of a phrase table. Phrases must be written in the form UpperCase produces, since Holds
// compares them as they are; a lower-case ASCII letter in a phrase would keep it from matching.
struct TPhraseRule {
    // An alternative without phrases would hold for any text and hide the rules below it, so each
    // one needs at least one phrase.
    std::vector<TAlternative> AnyOf;
    // English, a bar, then Turkish, in UTF-8. Just the pointer is kept, so it must point to text
    // that outlives the table, such as a string literal.
    const char *Explanation; // bilingual
    // Explanations that set this end in a colon and a blank, because Explain joins the raw text
    // with no separator of its own.
    bool AppendText = false; // the raw text follows the explanation directly
};

// Lets a table row be written as nested braces: the outer list holds alternatives, each inner list
// the phrases that must occur together. The alternatives are copied into the rule, since an
// initializer list does not outlive the call.
TPhraseRule Rule(std::initializer_list<TAlternative> anyOf, const char *explanation, bool appendText = false)
{
    return TPhraseRule{std::vector<TAlternative>(anyOf), explanation, appendText};
}

// Plain substring tests, so neither the order of the phrases nor what stands between them matters.
// "Field 'Price' not found" becomes "FIELD 'PRICE' NOT FOUND", which contains both "FIELD '" and
// "' NOT FOUND"; splitting the phrase this way leaves room for the name.
bool Holds(const TPhraseRule &rule, const QString &upper)
{
    for (const TAlternative &alternative : rule.AnyOf) {
        bool all = true;
        for (const QString &phrase : alternative)
            if (!upper.contains(phrase)) {
                // One missing phrase rules out this alternative, but the next one may still hold.
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

// Compared with upper-cased text through QLatin1String, so it has to stay in capitals and in
// ASCII.
const char *const kAccessViolation = "ACCESS VIOLATION";

// The phrase table of run-time errors, in the order they are tested. Some phrases come from
// other libraries of the platform (MQTT, JSON, data sets, the web view) and reach this table
// through their own error texts.
const std::vector<TPhraseRule> &RuntimeRules()
{
    // Narrow rules must stand above broad ones. A text with "could not convert variant" and "into
    // type (Date)" gets the date advice because that rule precedes the one asking for "COULD NOT
    // CONVERT VARIANT" alone; below it, it would never be reached. The table is a static local,
    // built on the first call, so the rule pointers FirstHolding returns stay valid between calls.
    static const std::vector<TPhraseRule> rules = {
        Rule({{"IS NOT A VALID FLOATING POINT VALUE"}, {"IS NOT A VALID INTEGER"}},
             "A field expected a number, but the text could not be read as a number.|Sayı olması beklenen bir alana, sayı olarak yorumlanamayan bir metin girildi."),
        Rule({{"IS NOT A VALID DATE"}, {"IS NOT A VALID TIME"}},
             "A field expected a date/time, but the text is not a valid date/time.|Tarih/saat olması beklenen bir alana, geçerli bir tarih/saat olmayan bir metin girildi."),
        Rule({{"IS NOT A VALID BOOLEAN VALUE"}},
             "A field expected True/False, but the text is not a valid boolean.|True/False olması beklenen bir alana, geçerli bir mantıksal değer olmayan bir metin girildi."),
        Rule({{"EVENT ADAPTER NOT DEFINED"}},
             "This engine does not yet support that event (OnClick, OnChange, …): |Bu tür bir olay (OnClick, OnChange..) bağlama bu motorda henüz desteklenmiyor: ",
             true),
        Rule({{"UNKNOWN CLASS OR CREATE METHOD NOT FOUND"}},
             "The class was not found, or it has no Create method: |Sınıf bulunamadı veya Create metodu yok: ", true),
        Rule({{"UNKNOWN MEMBER METHOD"}},
             "The script called an unknown method: |Script bilinmeyen bir metot çağırdı: ", true),
        Rule({{"UNKNOWN IDENTIFIER"}, {"IS NOT DECLARED"}},
             "The script used an undeclared variable or method: |Script'te tanımsız bir değişken veya metot kullanılmış: ",
             true),
        Rule({{"NOT ENOUGH ACTUAL PARAMETERS"}},
             "A function or method was called with missing parameters.|Bir fonksiyon/metot çağrısına eksik parametre verilmiş."),
        Rule({{"RESOURCE", "NOT FOUND"}},
             "A screen or window could not be created (required resource not found).|Bir ekran/pencere oluşturulamadı (gerekli kaynak bulunamadı)."),
        Rule({{"UNIT NOT FOUND"}},
             "The script unit to run was not found.|Çalıştırılmak istenen script unit'i bulunamadı."),
        Rule({{"STACK OVERFLOW"}},
             "The run limit was exceeded because the code keeps calling the same work. Check whether an event or method is retriggering itself.|Kod aynı işlemi sürekli yeniden çağırdığı için çalışma sınırı aşıldı. Bir olayın veya metodun kendisini tekrar tetikleyip tetiklemediğini kontrol edin."),
        Rule({{"FIELD '", "' NOT FOUND"}},
             "The requested field was not in the result. Compare the FieldByName name with the JSON fields the service returned.|İstenen veri alanı sonuç içinde bulunamadı. FieldByName içindeki alan adını servisin döndürdüğü JSON alanlarıyla karşılaştırın."),
        Rule({{"MQTT BAGLI DEGIL"}},
             "The message was not sent because MQTT is not connected yet. Check Connected before sending.|Mesaj gönderilemedi çünkü MQTT bağlantısı henüz kurulmadı. Göndermeden önce Connected durumunu kontrol edin."),
        Rule({{"LIBRARY '", "' NOT FOUND"}},
             "A unit used by the code is not loaded or is missing from the project. Check the uses clause and the unit name.|Kodun kullandığı başka bir unit henüz yüklenmemiş veya projede bulunmuyor. uses bölümünü ve unit adını kontrol edin."),
        Rule({{"INVALID ARRAY INDEXING"}},
             "A list or array was indexed with the wrong number of indices. Use only the supported index form on collections such as Items or Pages.|Bir liste veya dizi yanlış sayıda indeksle kullanıldı. Items veya Pages gibi koleksiyonlarda yalnızca desteklenen indeks biçimini kullanın."),
        Rule({{"CANNOT CLEAR SCRIPT WHILE SCRIPT IS RUNNING"}},
             "The project was closed or reloaded before the script finished. Try again after the current work completes.|Script çalışması tamamlanmadan proje kapatılmaya veya yeniden yüklenmeye çalışıldı. Mevcut işlem bittikten sonra tekrar deneyin."),
        Rule({{"EOLEEXCEPTION"}},
             "Web content or the Windows browser component could not finish. The page may use a feature this embedded browser does not support.|Web içeriği veya Windows tarayıcı bileşeni işlemi tamamlayamadı. Sayfanın kullandığı özellik mevcut gömülü tarayıcıyla uyumlu olmayabilir."),
        Rule({{"COULD NOT CONVERT VARIANT", "INTO TYPE (DATE)"}},
             "A date field received text or data that is not a valid date. For a date picker, use .Date instead of .DateStr.|Tarih olması beklenen bir alana, geçerli bir tarih değeri olmayan bir metin/veri verildi. Örneğin bir tarih seçme kutusundan \".DateStr\" (metin) yerine \".Date\" (gerçek tarih değeri) kullanmayı deneyin."),
        Rule({{"COULD NOT CONVERT VARIANT", "ARRAY VARIANT"}, {"COULD NOT CONVERT VARIANT", "INTO TYPE (INTEGER)"}},
             "A property (for example Font.Style) was assigned a set value such as [fsBold] in a way that property does not support.|Bir özelliğe (örneğin Font.Style) \"[fsBold]\" gibi bir küme (set) değeri, bu özelliğin desteklemediği bir yoldan atanmaya çalışıldı."),
        Rule({{"COULD NOT CONVERT VARIANT"}},
             "A value could not be converted to the type the target property or parameter expects.|Bir değer, hedef özelliğin veya parametrenin beklediği veri tipine dönüştürülemedi."),
        Rule({{"JSON VALUE IS NOT A STRING"}},
             "A JSON field was read as text, but it is a number, boolean, array, or object. Use AsInteger, AsFloat, or AsBoolean instead of AsString.|Bir JSON alanı metin (string) olarak okunmaya çalışıldı ama alan aslında sayı, mantıksal değer, dizi veya nesne türünde. AsString yerine alanın gerçek türüne uygun bir okuma (AsInteger, AsFloat, AsBoolean..) kullanmayı deneyin."),
        Rule({{"IS NOT PUBLISHED"}},
             "A form or component design (dfm) used a property or event this engine does not know. This usually happens with a custom form class that was not registered.|Bir form/bileşen tasarımı (dfm) yüklenirken, tasarımda kullanılan bir özellik veya olay bu motora tanıtılmamış çıktı. Bu genelde, motora ayrıca kaydedilmesi gereken özel/kendi tanımladığınız bir form sınıfı kullanıldığında olur."),
        Rule({{"INVALID CLASS TYPECAST"}},
             "An object was cast to an unexpected type; its real type does not match the code.|Bir nesne, beklenmeyen bir türe dönüştürülmeye (cast) çalışıldı - nesnenin o anki gerçek türü, koddaki varsayımla uyuşmuyor."),
        Rule({{"A COMPONENT NAMED", "ALREADY EXISTS"}},
             "A component with the same name was created twice on the same screen. Setup code often ran twice (for example a double tap).|Aynı isimde bir bileşen aynı ekranda iki kez oluşturulmaya çalışıldı - bu genelde bir ekranın kurulum kodunun (örneğin hızlı/çift dokunma yüzünden) yanlışlıkla iki kez çalışmasından kaynaklanır."),
        Rule({{"NOT RESULT ANY VALUE"}},
             "A method that returns no value was used in a comparison or assignment (a procedure used as if it were a function).|Geriye değer döndürmeyen bir metodun sonucu, bir karşılaştırma veya atamada kullanılmaya çalışıldı (bir prosedürü, sonuç döndüren bir fonksiyon gibi kullanmak)."),
        Rule({{"CIRCULAR REFERENCE FOR UNIT"}},
             "Two units reference each other in uses, so the script engine cannot load them. Often one unit names the other in unused code or in a string.|İki unit birbirini (doğrudan ya da dolaylı olarak) \"uses\" ile çağırıyor - bu döngü script motorunun onları yükleyememesine yol açar. Genelde bir unit'in, başka bir unit'in adını (ölü kodda veya bir metin içinde) geçirmesinden kaynaklanır."),
    };
    return rules;
}

// The markers are written in lower case while the rules are tested on capitals:
// "[stage:unit-load]" has to be looked up as "[STAGE:UNIT-LOAD]". Using the same UpperCase as for
// the error text keeps the two in step.
QString UpperMarker(TVdFailureStage stage)
{
    return UpperCase(FailureStageMarker(stage));
}

// What an access violation means depends on the host's stage it happened in. Each stage is
// known by its marker; the phrases of the host's texts are kept beside it (their English
// capitals still match, the Turkish ones only when already written in Turkish capitals).
const std::vector<TPhraseRule> &AccessViolationRules()
{
    // In each row the marker or either prose phrase is enough by itself. If a text names two
    // stages, the row higher up decides. A stage added to TVdFailureStage needs a row here as
    // well, or its access violations get the general internal error sentence.
    static const std::vector<TPhraseRule> rules = {
        Rule({{UpperMarker(TVdFailureStage::EngineStart)}, {"SCRIPT MOTORU HAZIRLANAMADI"}, {"THE SCRIPT ENGINE COULD NOT START"}},
             "The script has not run yet. An application error occurred while registering native classes or properties; this is in the runtime layer, not in your script.|Script henüz çalıştırılmadı. Native sınıf/property kayıtları hazırlanırken uygulama hatası oluştu; sorun kullanıcı scriptinde değil, runtime kayıt katmanında."),
        Rule({{UpperMarker(TVdFailureStage::UnitLoad)}, {"SCRIPT MOTORUNA YÜKLENİRKEN"}, {"WHILE LOADING THE UNIT INTO THE SCRIPT ENGINE"}},
             "The named unit failed while loading into the engine. Check that unit's declarations, comment blocks, and begin/end structure.|Mesajda adı verilen unit motora yüklenirken hata oluştu. Öncelikle o unit'in bildirimlerini, yorum bloklarını ve begin/end yapısını kontrol edin."),
        Rule({{UpperMarker(TVdFailureStage::ProjectCompile)}, {"PROJE DERLENEMEDİ"}, {"THE PROJECT COULD NOT BE COMPILED"}},
             "The project crashed during compile. The unit name and last compile log show the scope of the error.|Proje compile aşamasında çöktü. Mesajdaki unit ve son derleme kaydı hatanın kapsamını gösterir."),
        Rule({{UpperMarker(TVdFailureStage::EntryRun)}, {"ÇALIŞTIRILIRKEN NATIVE HATA"}, {"NATIVE ERROR OCCURRED WHILE RUNNING"}},
             "Compile succeeded, but a native error occurred while running the named unit.|Derleme tamamlandı ancak mesajdaki unit çalıştırılırken native hata oluştu."),
    };
    return rules;
}

// Used for an access violation whose text names no known stage. It does not include the raw text,
// so TranslateRuntimeError adds that as technical detail.
const char *const kInternalError = "An internal error occurred in the script engine.|Script motoru işlerken iç hata oluştu.";
// Ends in a colon and a blank because the raw text is joined straight on, which also makes a
// separate technical detail line unnecessary.
const char *const kUnexpectedError =
    "An unexpected error occurred while running the script: |Script çalıştırılırken beklenmeyen bir hata oluştu: ";

// The compile-error table, in the order it is tested.
const std::vector<TPhraseRule> &CompileRules()
{
    // No rule here appends the raw text, so TranslateCompileError shows it on a line of its own
    // once a rule has held. "UNKNOWN METHOD" and "UNKNOWN MEMBER METHOD" are both listed because
    // neither contains the other.
    static const std::vector<TPhraseRule> rules = {
        Rule({{"SYNTAX ERROR"}},
             "Syntax error. Check for a missing semicolon, parenthesis, or begin/end.|Sözdizimi hatası. Eksik noktalı virgül, parantez veya begin/end bloğunu kontrol edin."),
        Rule({{"UNDECLARED VARIABLE"}}, "An undeclared variable is used.|Tanımlanmamış bir değişken kullanılıyor."),
        Rule({{"UNKNOWN CLASS OR CREATE METHOD NOT FOUND"}},
             "The class was not found, or it has no Create method.|Sınıf bulunamadı veya Create metodu yok."),
        Rule({{"UNKNOWN METHOD"}, {"UNKNOWN MEMBER METHOD"}},
             "An unknown method is called, or it does not belong to this type.|Tanımlanmamış veya bu tipe ait olmayan bir metot çağrılıyor."),
        Rule({{"REDECLARATION"}},
             "The same name is declared more than once in this scope.|Aynı isim aynı kapsamda birden fazla kez tanımlanmış."),
        Rule({{"NOT ENOUGH ACTUAL PARAMETERS"}}, "The method call is missing parameters.|Metot çağrısında eksik parametre var."),
        Rule({{"TOO MANY ACTUAL PARAMETERS"}},
             "The method call has too many parameters.|Metot çağrısında gereğinden fazla parametre var."),
        Rule({{"TYPE MISMATCH"}},
             "The assigned value does not match the target type.|Atanan değer ile hedefin veri tipi uyumlu değil."),
        Rule({{"CANNOT ASSIGN"}},
             "This target cannot be assigned; it may be a constant or read-only.|Bu hedefe değer atanamaz; sabit veya salt okunur olabilir."),
    };
    return rules;
}

// The caller passes text already put through UpperCase. The result points into the given table and
// is null when no rule holds, which callers use to choose their fallback.
const TPhraseRule *FirstHolding(const std::vector<TPhraseRule> &rules, const QString &upper)
{
    for (const TPhraseRule &rule : rules)
        if (Holds(rule, upper))
            return &rule;
    return nullptr;
}

// The raw text is joined after Localize has picked the language, so a bar inside an error message
// is not mistaken for the one between the two languages.
QString Explain(const TPhraseRule &rule, const QString &text)
{
    QString explanation = Localize(QString::fromUtf8(rule.Explanation));
    if (rule.AppendText)
        explanation += text;
    return explanation;
}

// ERROR and HATA as words of their own, with the inflections the system's own texts use
// ("have errors", "unit hatalı", "Derleme hatası"); inside a longer name (ErrorLog, TVdError)
// they do not count.
bool IsErrorText(const QString &text)
{
    // UpperCase changes ASCII letters only, so "hatası" arrives as "HATASı" with its dotless ı
    // unchanged; the classes [Iı] accept that form and the fully capital one. The lookarounds
    // count letters, digits and underscores as parts of a word, so "ERRORLOG" fails while
    // "[ERROR]" and "ERROR:" pass.
    static const QRegularExpression word(QStringLiteral(R"((?<![\p{L}\p{N}_])(ERRORS?|HATA(L[Iı]|S[Iı])?)(?![\p{L}\p{N}_]))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return word.match(UpperCase(text)).hasMatch();
}

} // namespace

// Gives the language-independent tag for a stage. AccessViolationRules builds its phrases from the
// same function, so changing a tag here changes what is recognised too.
QString FailureStageMarker(TVdFailureStage stage)
{
    switch (stage) {
    case TVdFailureStage::EngineStart:
        return QStringLiteral("[stage:engine-start]");
    case TVdFailureStage::UnitLoad:
        return QStringLiteral("[stage:unit-load]");
    case TVdFailureStage::ProjectCompile:
        return QStringLiteral("[stage:project-compile]");
    case TVdFailureStage::EntryRun:
        return QStringLiteral("[stage:entry-run]");
    }
    // Reached for a value without a case above. A new stage must get its own case before it is
    // used in a rule, because an empty phrase is contained in any text and its rule would always
    // hold.
    return QString();
}

QString GetSourceLine(const QString &source, int lineNumber)
{
    if (source.isEmpty() || lineNumber < 1)
        return QString();
    QString text = source;
    // CR LF has to go first. If lone CRs were replaced before it, each CR LF would become two line
    // breaks and later lines would be counted too high.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int line = 1;
    qsizetype start = 0;
    while (line < lineNumber) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        // The text has fewer lines than asked for.
        if (lf < 0)
            return QString();
        start = lf + 1;
        ++line;
    }
    // The last line may have no line break after it; it then runs to the end of the text.
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    // Indentation is removed here, so a column reported by the engine does not index into the
    // returned text.
    return Trim(text.mid(start, end - start));
}

QString FormatSourcePosition(const QString &text, int &row, int &col)
{
    // Cleared before any early return, so a caller's old values never survive a text without a
    // position.
    row = 0;
    col = 0;
    static const QString marker = QStringLiteral("Source position:");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return QString();
    QString rest = text.mid(at + marker.size());
    // The position ends with its line; whatever the message says on following lines must not get
    // into it.
    const qsizetype lf = rest.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        rest.truncate(lf);
    rest = Trim(rest);
    if (rest.isEmpty())
        return QString();
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    // Without a comma the value is shown as it stands, while row and col stay 0.
    // TranslateCompileError then prints the position but quotes no source line.
    if (comma < 0)
        return Localize(QStringLiteral("Position |Konum ")) + rest;
    const QStringList parts = rest.split(QLatin1Char(','));
    // The comma found above guarantees at least two parts. A part that is not a number gives 0,
    // yet the returned words still show it as written because they are cut from rest.
    row = StrToIntDef(Trim(parts.at(0)), 0);
    col = StrToIntDef(Trim(parts.at(1)), 0);
    return Localize(QStringLiteral("Line |Satır ")) + rest.left(comma) + Localize(QStringLiteral(", column |, Sütun ")) +
           rest.mid(comma + 1);
}

QString FormatSourcePosition(const QString &text)
{
    int row = 0;
    int col = 0;
    return FormatSourcePosition(text, row, col);
}

// A text such as "Error: '12a' is not a valid integer value" becomes the number explanation,
// followed by a technical detail line with the text itself. The order of the added parts is fixed:
// explanation, position, detail.
TVdTranslatedLog TranslateRuntimeError(const QString &text)
{
    TVdTranslatedLog result;
    result.Summary = text;
    // A text without an error word leaves here with its Summary unchanged, severity lsInfo and no
    // position, even if a phrase of the table occurs in it.
    if (!IsErrorText(text))
        return result;
    result.Severity = lsError;
    result.Position = FormatSourcePosition(text);

    const QString upper = UpperCase(text);
    // The general table comes before the access violation test, so a text that also carries a
    // known phrase gets that more specific explanation.
    if (const TPhraseRule *rule = FirstHolding(RuntimeRules(), upper)) {
        result.Summary = Explain(*rule, text);
    } else if (upper.contains(QLatin1String(kAccessViolation))) {
        const TPhraseRule *stage = FirstHolding(AccessViolationRules(), upper);
        result.Summary = stage ? Explain(*stage, text) : Localize(QString::fromUtf8(kInternalError));
    } else {
        result.Summary = Localize(QString::fromUtf8(kUnexpectedError)) + text;
    }

    if (!result.Position.isEmpty())
        result.Summary += QStringLiteral("\n\n") + Localize(QStringLiteral("Position: |Konum: ")) + result.Position +
                          QLatin1Char('.');
    // Rules with AppendText and the unexpected error sentence already hold the raw text; this
    // check keeps it from appearing twice.
    if (!result.Summary.contains(text))
        result.Summary += QLatin1Char('\n') + Localize(QStringLiteral("Technical detail: |Teknik ayrıntı: ")) + text;
    return result;
}

// Builds up to three lines: the unit with the explanation and position, the quoted source line,
// and the raw text. When no rule holds, the raw text itself serves as the explanation.
QString TranslateCompileError(const QString &unitName, const QString &text, const QString &unitSource)
{
    QString summary = text;
    if (const TPhraseRule *rule = FirstHolding(CompileRules(), UpperCase(text)))
        summary = Explain(*rule, text);

    // The prefix supplies the word Error or HATA, without which TranslateRuntimeError would return
    // early with an empty position. Just Position is taken from the result; its run-time
    // explanation is dropped.
    const QString position =
        TranslateRuntimeError(Localize(QStringLiteral("[Compile] Error: |[Derleme] HATA: ")) + text).Position;
    // The summary goes in as an argument, not as part of the format string, so a percent sign in
    // an error text is not read as a placeholder.
    QString result = Format(Localize(QStringLiteral("Unit \"%s\": %s|Unit \"%s\": %s")), {unitName, summary});
    if (!position.isEmpty())
        result += QStringLiteral(" (") + position + QLatin1Char(')');

    int row = 0;
    int col = 0;
    // Parsed a second time for the row number, since the call above yields only words.
    FormatSourcePosition(text, row, col);
    // Row 0 means that no usable position was found. A row beyond the end of unitSource, or one
    // that is blank, gives an empty line and is left out as well.
    if (row >= 1) {
        const QString line = GetSourceLine(unitSource, row);
        if (!line.isEmpty())
            result += QLatin1Char('\n') + Localize(QStringLiteral("  Source line |  Kaynak satır ")) +
                      QString::number(row) + QStringLiteral(": ") + line;
    }
    // When no rule held, summary is still the raw text and the first line already shows it, so the
    // detail line would merely repeat it.
    if (!SameText(summary, text))
        result += QLatin1Char('\n') + Localize(QStringLiteral("Technical detail: |Teknik ayrıntı: ")) + text;
    return result;
}
