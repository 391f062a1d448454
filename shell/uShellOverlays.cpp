#include "uShellOverlays.h"

#include "FMX.Ani.h"
#include "FMX.Clipboard.h"
#include "FMX.Forms.Modal.h"
#include "System.SysUtils.h"
#include "Vd.ErrorTranslator.h"
#include "Vd.ProjectScriptService.h"
#include "uAppUi.h"
#include "uShellShapes.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>

#include <cmath>

namespace {

const QString kRuntimeErrorName = QStringLiteral("Çalışma zamanı hatası");
const QString kUnknownErrorStart = QStringLiteral("Script çalıştırılırken beklenmeyen bir hata oluştu:");

constexpr TAlphaColor kShadow{0xFF0A1B3A};

TRectangle *Dim(TComponent *owner, TFmxObject *parent, TAlphaColor fill)
{
    auto *dim = new TRectangle(owner);
    dim->SetParent(parent);
    dim->SetAlign(TAlignLayout::Client);
    dim->Fill()->SetColor(fill);
    dim->Stroke()->SetKind(TBrushKind::None);
    dim->SetHitTest(true); // takes every click meant for what lies below
    HoldWheel(dim);        // and the wheel: the list beneath stays where it was
    return dim;
}

TRectangle *CenteredCard(TComponent *owner, TFmxObject *parent, float width, float height, float radius,
                         float sideMargin)
{
    TRectangle *card = CreateCard(owner, parent, TRectF(0, 0, width, height), radius);
    card->SetAlign(TAlignLayout::Center);
    card->Margins()->SetLeft(sideMargin);
    card->Margins()->SetRight(sideMargin);
    return card;
}

TRectangle *Disc(TComponent *owner, TFmxObject *parent, const TRectF &bounds, float radius, TAlphaColor fill)
{
    auto *disc = new TRectangle(owner);
    disc->SetParent(parent);
    disc->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    disc->SetXRadius(radius);
    disc->SetYRadius(radius);
    disc->Fill()->SetColor(fill);
    disc->Stroke()->SetKind(TBrushKind::None);
    disc->SetHitTest(false);
    return disc;
}

// x, y, width, height as the layouts give them.
TRectF At(float x, float y, float w, float h)
{
    return TRectF(x, y, x + w, y + h);
}

// A text of the shell's own that wraps in its label, which grows to hold every line (at least
// its laid-out height): a longer word or a wider fallback font pushes the rows below it down
// instead of running past the card's edge.
float WrapToFit(TLabel *label)
{
    label->TextSettings()->SetWordWrap(true);
    const QFont font = label->TextSettings()->Font()->ToQFont();
    const QRectF lines = QFontMetricsF(font).boundingRect(QRectF(0, 0, label->GetWidth(), 1e6), Qt::TextWordWrap,
                                                          label->GetText());
    const float height = std::max(label->GetHeight(), float(std::ceil(lines.height()) + 2));
    label->SetHeight(height);
    return height;
}

// A member's or project's name on one line: cut with an ellipsis when it is too long.
void OneLine(TLabel *label)
{
    label->TextSettings()->SetWordWrap(false);
    label->TextSettings()->SetTrimming(TTextTrimming::Character);
}

void FadeInOut(TControl *control, float duration)
{
    control->SetOpacity(0);
    TAnimator::AnimateFloat(control, QStringLiteral("Opacity"), 1, duration, TAnimationType::Out,
                            TInterpolationType::Cubic);
}

bool LooksLikePlatformReply(const QString &message)
{
    return Trim(message).startsWith(QLatin1Char('{'));
}

} // namespace

TShellOverlays::TShellOverlays(TForm *AHost) : TComponent(AHost), FHost(AHost) {}

TLayout *TShellOverlays::NewOverlay(TFmxObject *AParent)
{
    auto *overlay = new TLayout(FHost);
    overlay->SetParent(AParent);
    overlay->FreeNotification(this);
    return overlay;
}

void TShellOverlays::Notification(TComponent *AComponent, TOperation AOperation)
{
    TComponent::Notification(AComponent, AOperation);
    if (AOperation != TOperation::opRemove)
        return;
    // An overlay freed from outside (its form closed): forget it rather than keep a stale link.
    for (TLayout **field : {&FProjectLoading, &FServiceLoading, &FProjectRunning})
        if (*field == AComponent)
            *field = nullptr;
    if (FProjectError == AComponent) {
        FProjectError = nullptr;
        FProjectErrorCopyLabel = nullptr;
    }
}

void TShellOverlays::Hide(TLayout *&AField)
{
    TLayout *overlay = AField;
    AField = nullptr;
    if (!overlay)
        return;
    overlay->RemoveFreeNotification(this);
    overlay->SetVisible(false);
    delete overlay;
    VisibilityChanged();
}

void TShellOverlays::VisibilityChanged()
{
    FOnVisibilityChanged(this);
}

void TShellOverlays::HideProjectLoading()
{
    Hide(FProjectLoading);
}

void TShellOverlays::HideServiceLoading()
{
    Hide(FServiceLoading);
}

void TShellOverlays::HideProjectRunning()
{
    Hide(FProjectRunning);
}

void TShellOverlays::ShowProjectLoading(const QString &AProjectName)
{
    HideServiceLoading();
    HideProjectLoading();
    TLayout *overlay = NewOverlay(FHost);
    overlay->SetAlign(TAlignLayout::Client);
    overlay->BringToFront();
    Dim(FHost, overlay, TAlphaColor(0x730A1B3A));
    TRectangle *card = CenteredCard(FHost, overlay, 320, 178, 24, 20);
    AddShadow(card, kShadow, 0.24f, 7, 90, 0.5f);
    TRectangle *disc = Disc(FHost, card, At(24, 28, 52, 52), 26, TAlphaColor(0xFFEFF6FF));
    auto *spinner = new TActivityIndicator(FHost);
    spinner->SetParent(disc);
    spinner->SetBounds(12, 12, 28, 28);
    // The rows follow one another by the height their texts take (the card grows with them).
    TLabel *title = CreateLabel(FHost, card, QStringLiteral("Proje hazırlanıyor"), At(92, 29, 204, 27),
                                ShellColors::Ink, true, TTextAlign::Leading, 17);
    const float nameTop = 29 + WrapToFit(title) + 1;
    TLabel *name = CreateLabel(FHost, card, AProjectName, At(92, nameTop, 204, 22), ShellColors::Muted, false,
                               TTextAlign::Leading, 12);
    OneLine(name);
    const float explanationTop = std::max(103.f, nameTop + 22 + 24);
    TLabel *explanation = CreateLabel(FHost, card, QStringLiteral("Proje verileri alınıyor ve uygulama hazırlanıyor…"),
                                      At(24, explanationTop, 272, 42), ShellColors::Muted, false, TTextAlign::Center,
                                      12.5f);
    card->SetHeight(explanationTop + WrapToFit(explanation) + 33);
    FProjectLoading = overlay;
    FadeInOut(overlay, 0.16f);
    VisibilityChanged();
}

void TShellOverlays::ShowServiceLoading()
{
    if (FServiceLoading)
        return;
    TLayout *overlay = NewOverlay(FHost);
    overlay->SetAlign(TAlignLayout::Client);
    overlay->BringToFront();
    Dim(FHost, overlay, TAlphaColor(0x00000000));
    TRectangle *card = CenteredCard(FHost, overlay, 240, 58, 20, 0);
    SetBoxLook(card, TAlphaColor(0xFFFCFDFF), TAlphaColor(0xFFE4EAF3), 1);
    AddShadow(card, kShadow, 0.12f, 6, 90, 0.32f);
    auto *ring = new TCircle(FHost);
    ring->SetParent(card);
    ring->SetBounds(17, 13, 32, 32);
    ring->Fill()->SetKind(TBrushKind::None);
    ring->Stroke()->SetColor(TAlphaColor(0xFFEFF6FF));
    ring->Stroke()->SetThickness(3);
    ring->SetHitTest(false);
    auto *arc = new TArcShape(FHost);
    arc->SetParent(card);
    arc->SetBounds(17, 13, 32, 32);
    arc->Stroke()->SetColor(TAlphaColor(0xFF3B82F6));
    arc->Stroke()->SetThickness(3);
    arc->SetAngles(0, 105);
    arc->SetHitTest(false);
    StartSpinning(arc, 0.8f);
    TLabel *text = CreateLabel(FHost, card, QStringLiteral("Projeler yükleniyor"), At(63, 17, 160, 24),
                               ShellColors::Ink, true, TTextAlign::Leading, 13.5f);
    // Two lines when the text needs them: the card grows and the ring stays centred beside it.
    const float textHeight = WrapToFit(text);
    const float cardHeight = std::max(58.f, textHeight + 34);
    card->SetHeight(cardHeight);
    text->SetBounds(63, (cardHeight - textHeight) / 2, 160, textHeight);
    ring->SetBounds(17, (cardHeight - 32) / 2, 32, 32);
    arc->SetBounds(17, (cardHeight - 32) / 2, 32, 32);
    FServiceLoading = overlay;
    FadeInOut(overlay, 0.14f);
    VisibilityChanged();
}

void TShellOverlays::ShowProjectRunning()
{
    HideServiceLoading();
    if (FProjectRunning)
        return;
    TLayout *overlay = NewOverlay(FHost);
    overlay->SetAlign(TAlignLayout::Client);
    overlay->BringToFront();
    const TNotifyEvent bringForward = TNotifyEvent::Bind<&TShellOverlays::BringProjectForward>(this);
    Dim(FHost, overlay, TAlphaColor(0x330A1B3A))->SetOnClick(bringForward);
    const float x = (float(FHost->GetClientWidth()) - 220) / 2;
    TRectangle *pill = CreateCard(FHost, overlay, At(x, 12, 220, 40), 20);
    pill->SetHitTest(true);
    pill->SetCursor(crHandPoint);
    pill->SetOnClick(bringForward);
    AddShadow(pill, kShadow, 0.18f, 5, 90, 0.4f);
    TLabel *text = CreateLabel(FHost, pill, QStringLiteral("Proje çalışıyor"), At(0, 0, 220, 40), ShellColors::Muted,
                               true, TTextAlign::Center, 12.5f);
    text->SetAlign(TAlignLayout::Client);
    // Centred when shown and whenever the window changes size afterwards: a pill left where
    // a wider window had it would stand outside a narrower one, the way back to the project lost.
    overlay->SetOnResize(TNotifyEvent::Bind<&TShellOverlays::PlaceRunningPill>(this));
    FProjectRunning = overlay;
    FProjectRunningPill = pill;
    VisibilityChanged();
}

void TShellOverlays::PlaceRunningPill(TObject *)
{
    if (TControl *pill = ProjectRunningPill())
        pill->Position()->SetX((float(FProjectRunning->GetWidth()) - pill->GetWidth()) / 2);
}

void TShellOverlays::BringProjectForward(TObject *)
{
    if (FProjectRunning)
        BringFormsAbove(FHost);
}

QString TShellOverlays::ProjectErrorDetail(const QString &AMessage, bool AUseScriptTranslator)
{
    if (!AUseScriptTranslator)
        return LooksLikePlatformReply(AMessage) ? TProjectScriptService::AccessDeniedMessage() : AMessage;
    const TVdTranslatedLog translated = TranslateRuntimeError(AMessage);
    const QString detail = translated.Summary.isEmpty() ? AMessage : translated.Summary;
    // A platform reply the translator did not recognise is never shown as the explanation,
    // whether it came back as "unexpected error" or untouched (a reply naming no error word).
    const bool reply = LooksLikePlatformReply(AMessage);
    if (detail.startsWith(kUnknownErrorStart) && (reply || AMessage.contains(QStringLiteral("\"status\""))))
        return TProjectScriptService::AccessDeniedMessage();
    if (reply && detail == AMessage)
        return TProjectScriptService::AccessDeniedMessage();
    return detail;
}

void TShellOverlays::ShowProjectError(const QString &AProjectName, const QString &AMessage, const QString &ACopyText,
                                      bool AUseScriptTranslator)
{
    if (FProjectError) {
        TLayout *old = FProjectError;
        FProjectError = nullptr;
        old->RemoveFreeNotification(this);
        delete old;
    }
    const bool runtime = AProjectName == kRuntimeErrorName;
    const bool whileRunning = FNextCardWhileRunning;
    FNextCardWhileRunning = false;
    // The runtime card's text is explained already (the friendly text, the position, the raw
    // detail): through the translator again it would be explained twice and name its position
    // three times. So is the text of a project that failed while it ran.
    const QString detail = (runtime || whileRunning) && !LooksLikePlatformReply(AMessage)
                               ? AMessage
                               : ProjectErrorDetail(AMessage, AUseScriptTranslator);
    FProjectErrorText = Trim(ACopyText).isEmpty() ? AMessage : ACopyText;
    FProjectErrorCopyLabel = nullptr;

    // In front of a running script's form when one is active, else on the main window.
    TCommonCustomForm *active = Application() ? Application()->ActiveForm() : nullptr;
    TCommonCustomForm *parent = active && active != FHost ? active : FHost;
    TLayout *overlay = NewOverlay(parent);
    // The whole window whatever else it holds (a script form's own aligned controls keep their
    // places), and again whenever the window changes size: a card sized once left an undimmed
    // strip that took clicks after the window grew, and its buttons out of reach after it shrank.
    overlay->SetBounds(0, 0, float(parent->GetClientWidth()), float(parent->GetClientHeight()));
    overlay->SetAlign(TAlignLayout::Contents);
    overlay->SetOpacity(0);
    overlay->SetVisible(true);
    overlay->BringToFront();
    FProjectError = overlay;

    Dim(FHost, overlay, TAlphaColor(0x990A1B3A));
    // The shadow comes from a plain card of its own beneath: with the effect on the card itself,
    // the effect drew the card and its rows from a picture it kept, and after the window grew
    // the rows and "Tamam" stood (and took clicks) at the card's old place.
    TRectangle *shade = CreateCard(FHost, overlay, TRectF(0, 0, 340, 390), 24);
    shade->SetHitTest(false);
    AddShadow(shade, kShadow, 0.28f, 8, 90, 0.55f);
    FProjectErrorShade = shade;
    TRectangle *card = CreateCard(FHost, overlay, TRectF(0, 0, 340, 390), 24);
    FProjectErrorBox = card;
    TRectangle *disc = Disc(FHost, card, At(24, 24, 48, 48), 24, TAlphaColor(0xFFFFECE9));
    TLabel *mark = CreateLabel(FHost, disc, QStringLiteral("!"), At(0, 0, 48, 48), ShellColors::Error, true,
                               TTextAlign::Center, 24);
    mark->SetAlign(TAlignLayout::Client);
    const QString title = runtime        ? QStringLiteral("Kod çalışırken hata oluştu")
                          : whileRunning ? QStringLiteral("Proje çalışırken hata oluştu")
                                         : QStringLiteral("Proje çalıştırılamadı");
    // The rows follow one another by the height their texts take, and the card grows with them:
    // a title too long for one line wraps instead of running past the card's right edge.
    TLabel *titleLabel = CreateLabel(FHost, card, title, At(84, 23, 232, 26), ShellColors::Ink, true,
                                     TTextAlign::Leading, 18);
    titleLabel->setObjectName(QStringLiteral("ProjectErrorTitle"));
    const float subtitleTop = 23 + WrapToFit(titleLabel) + 1;
    TLabel *subtitle = CreateLabel(FHost, card, AProjectName, At(84, subtitleTop, 232, 22), ShellColors::Muted, false,
                                   TTextAlign::Leading, 12);
    OneLine(subtitle);
    const float explanationTop = std::max(88.f, subtitleTop + 22 + 16);
    TLabel *explanation = CreateLabel(
        FHost, card,
        runtime ? QStringLiteral("Kodun çalışması durduruldu. Aşağıdaki açıklama hatayı bulmanıza yardımcı olur; "
                                 "teknik ayrıntıyı kopyalayabilirsiniz.")
        : whileRunning
            ? QStringLiteral("Proje çalıştı, ancak çalışırken bir hata oluştu ve durduruldu. Açıklama ve teknik "
                             "ayrıntı aşağıda.")
            : QStringLiteral("Proje hazırlanırken beklenmeyen bir sorun oluştu. Ayrıntıyı kopyalayıp destek "
                                 "ekibiyle paylaşabilirsiniz."),
        At(24, explanationTop, 292, 54), ShellColors::Muted, false, TTextAlign::Leading, 12.5f);
    const float detailTop = explanationTop + WrapToFit(explanation) + 12;

    TRectangle *detailBox = CreateCard(FHost, card, At(24, detailTop, 292, 150), 14);
    SetBoxLook(detailBox, TAlphaColor(0xFFF1F4F9), ShellColors::Line, 1);
    TVertScrollBox *scroll = CreateScrollHost(FHost, detailBox);
    scroll->Padding()->SetBounds(12, 10, 12, 10);
    // Our scroll box lays its content out without its padding: the text keeps the room itself.
    const float inset = scroll->Padding()->GetLeft();
    TLabel *detailLabel = CreateLabel(FHost, scroll, detail, At(0, 0, 268, 20), ShellColors::Ink, false,
                                      TTextAlign::Leading, 11.5f);
    detailLabel->TextSettings()->SetWordWrap(true);
    detailLabel->TextSettings()->SetVertAlign(TTextAlign::Leading);
    detailLabel->SetAlign(TAlignLayout::Top);
    detailLabel->Margins()->SetBounds(inset, scroll->Padding()->GetTop(), scroll->Padding()->GetRight(),
                                      scroll->Padding()->GetBottom());
    // The label grows with its text so the box scrolls what does not fit.
    const QFont font = detailLabel->TextSettings()->Font()->ToQFont();
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(0, 0, 268, 1e6), Qt::TextWordWrap, detail);
    detailLabel->SetHeight(float(std::max<qreal>(20, std::ceil(needed.height()) + 2)));
    detailLabel->setObjectName(QStringLiteral("ProjectErrorDetail"));

    const float buttonsTop = detailTop + 150 + 16;
    card->SetHeight(buttonsTop + 48 + 22);
    TRectangle *copy = CreateCard(FHost, card, At(24, buttonsTop, 174, 48), 14);
    SetBoxLook(copy, TAlphaColor(0xFFEFF6FF), TAlphaColor(0xFFCFE0FF), 1);
    AttachPressFeedback(copy);
    copy->SetOnClick(TNotifyEvent::Bind<&TShellOverlays::CopyProjectError>(this));
    FProjectErrorCopyLabel = CreateLabel(FHost, copy, QStringLiteral("Hatayı Kopyala"), At(0, 0, 174, 48),
                                         ShellColors::Accent, true, TTextAlign::Center, 12.5f);
    FProjectErrorCopyLabel->SetAlign(TAlignLayout::Client);
    CreatePrimaryButton(FHost, card, QStringLiteral("Tamam"), At(210, buttonsTop, 106, 48),
                        TNotifyEvent::Bind<&TShellOverlays::CloseProjectError>(this));
    overlay->SetOnResize(TNotifyEvent::Bind<&TShellOverlays::PlaceProjectErrorCard>(this));
    PlaceProjectErrorCard(overlay);

    TAnimator::AnimateFloat(overlay, QStringLiteral("Opacity"), 1, 0.18f, TAnimationType::Out,
                            TInterpolationType::Cubic);
}

void TShellOverlays::PlaceProjectErrorCard(TObject *)
{
    TControl *card = FProjectErrorBox.data();
    if (!FProjectError || !card)
        return;
    // Centred, 20 from the sides and 12 from the top and the bottom at least: a window too
    // small for the whole card shows it smaller, its buttons always within reach.
    const float width = FProjectError->GetWidth(), height = FProjectError->GetHeight();
    const float scale = std::clamp(std::min((width - 40) / card->GetWidth(), (height - 24) / card->GetHeight()),
                                   0.05f, 1.0f);
    card->Scale()->SetPoint(QPointF(scale, scale));
    card->Position()->SetPoint(
        QPointF((width - card->GetWidth() * scale) / 2, (height - card->GetHeight() * scale) / 2));
    if (TControl *shade = FProjectErrorShade.data()) {
        shade->SetBounds(0, 0, card->GetWidth(), card->GetHeight());
        shade->Scale()->SetPoint(QPointF(scale, scale));
        shade->Position()->SetPoint(card->Position()->Point());
    }
}

void TShellOverlays::CopyProjectError(TObject *)
{
    if (!FProjectErrorCopyLabel)
        return;
    if (IFMXClipboardService *clipboard = TClipboardServices::Get()) {
        clipboard->SetClipboard(FProjectErrorText);
        FProjectErrorCopyLabel->SetText(QStringLiteral("Kopyalandı"));
    } else {
        FProjectErrorCopyLabel->SetText(QStringLiteral("Kopyalanamadı"));
    }
}

void TShellOverlays::CloseProjectError(TObject *)
{
    TLayout *card = FProjectError;
    FProjectError = nullptr;
    FProjectErrorCopyLabel = nullptr;
    FProjectErrorText.clear();
    if (!card)
        return;
    card->RemoveFreeNotification(this);
    card->SetVisible(false);
    // We are inside the card's own button click: free it once that has returned.
    QPointer<TLayout> pending(card);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pending] { delete pending.data(); }, Qt::QueuedConnection);
}

void TShellOverlays::ShowProjectRunError(const QString &AProjectName, const QString &AEngineText,
                                         const QString &ACopyText)
{
    // The explanation in the member's language first, where the code stopped once, then the
    // engine's own text. The translator's summary carries the raw text it was given (the log's
    // "[HATA] " marker with it) and the position: those are cut off here, and the engine's own
    // position lines stay out of the card, so the position is named once.
    const QString engine = Trim(AEngineText);
    const QString raw = QStringLiteral("[HATA] ") + engine;
    const TVdTranslatedLog translated = TranslateRuntimeError(raw);
    QString explanation = translated.Summary;
    if (const qsizetype at = explanation.indexOf(raw); at >= 0)
        explanation.truncate(at);
    if (const qsizetype at = translated.Position.isEmpty() ? -1 : explanation.indexOf(translated.Position); at >= 0) {
        const qsizetype paragraph = explanation.lastIndexOf(QStringLiteral("\n\n"), at);
        explanation.truncate(paragraph >= 0 ? paragraph : at);
    }
    explanation = Trim(explanation);
    while (explanation.endsWith(QLatin1Char(':')))
        explanation = Trim(explanation.chopped(1));
    if (translated.Severity != lsError || explanation.isEmpty())
        explanation = QStringLiteral("Kod çalıştırılırken beklenmeyen bir hata oluştu");
    if (!explanation.endsWith(QLatin1Char('.')))
        explanation += QLatin1Char('.');

    QString text = explanation;
    if (!translated.Position.isEmpty())
        text += QStringLiteral("\n\nKonum: ") + translated.Position + QLatin1Char('.');
    QStringList technical;
    for (const QString &line : engine.split(QLatin1Char('\n'))) {
        const QString trimmed = Trim(line);
        if (!translated.Position.isEmpty() && (trimmed.startsWith(QStringLiteral("Source position:")) ||
                                               trimmed.startsWith(QStringLiteral("Position:"))))
            continue;
        technical << line;
    }
    const QString shownEngine = Trim(technical.join(QLatin1Char('\n')));
    if (!shownEngine.isEmpty())
        text += QStringLiteral("\n\nTeknik ayrıntı:\n") + shownEngine;

    // The copy button copies the whole report: the title, the project, what the card says, and
    // the runner's own message when it adds something. That message carries the engine's text
    // again after its "Detail:": the text is cut from it, so the report names each thing once.
    QString report = QStringLiteral("Proje çalışırken hata oluştu\n") + AProjectName + QStringLiteral("\n\n") + text;
    QString extra = Trim(ACopyText);
    if (!engine.isEmpty()) {
        if (const qsizetype at = extra.indexOf(engine); at >= 0) {
            extra = Trim(extra.left(at)) + QLatin1Char(' ') + Trim(extra.mid(at + engine.size()));
            extra = Trim(extra);
            // The label that introduced the text goes with it ("... Compile succeeded. Detail:").
            if (extra.endsWith(QLatin1Char(':'))) {
                const qsizetype stop = extra.lastIndexOf(QLatin1Char('.'));
                extra = stop >= 0 ? extra.left(stop + 1) : QString();
            }
        }
    }
    if (!extra.isEmpty() && !report.contains(extra))
        report += QStringLiteral("\n\n") + extra;

    FNextCardWhileRunning = true;
    ShowProjectError(AProjectName, text, report, true);
}

void TShellOverlays::ShowRuntimeError(const QString &AFriendlyMessage, const QString &ATechnicalDetail,
                                      const QString &APosition)
{
    QString text = Trim(AFriendlyMessage);
    const QString position = Trim(APosition);
    const QString detail = Trim(ATechnicalDetail);
    if (!position.isEmpty() && !text.contains(position))
        text += QStringLiteral("\n\nKonum: ") + position;
    if (!detail.isEmpty() && !text.contains(QStringLiteral("Teknik ayrıntı:")))
        text += QStringLiteral("\n\nTeknik ayrıntı:\n") + detail;
    ShowProjectError(kRuntimeErrorName, text, QString(), true);
}
