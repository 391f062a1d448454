/*
 * Shows one of three fixed legal texts as a titled page with a scrolling body and a button that
 * leads back. SetDocument looks the text up in a constant table and rebuilds every child control
 * from it, so switching documents reuses the same view. The constructor goes through the same
 * path.
 */
#include "uTermsView.h"

#include "uLoginView.h"


namespace {

using TDocument = TTermsView::TDocument;

// Rows are picked by the numeric value of TTermsDocument, so their order must follow that enum.
// Each row needs three sections, the number the page builder reads.
const TDocument kDocuments[] = {
    {QStringLiteral("Kullanım Koşulları"),
     QStringLiteral("Hizmeti kullanırken uyulacak temel kuralları özetler."),
     {{{QStringLiteral("Hesap sorumluluğu"),
        QStringLiteral("Hesap bilgilerini doğru tutmak ve güvenle saklamak hesap sahibinin sorumluluğundadır.")},
       {QStringLiteral("Hizmet kullanımı"),
        QStringLiteral("Hizmeti yasalara uygun kullanır, diğer kullanıcıların haklarına saygı gösterirsin.")},
       {QStringLiteral("Hesap sonlandırma"), QStringLiteral("Hesabını dilediğin zaman kapatabilirsin.")}}}},
    {QStringLiteral("Gizlilik Politikası"),
     QStringLiteral("Kişisel verilerinin nasıl işlendiğini açıklar."),
     {{{QStringLiteral("Toplanan veriler"),
        QStringLiteral("Hesap ve iletişim bilgilerin hizmetin sunulması ve güvenliği için kullanılır.")},
       {QStringLiteral("Veri güvenliği"),
        QStringLiteral("Verilerin teknik ve idari tedbirlerle korunur.")},
       {QStringLiteral("Haklarınız"),
        QStringLiteral("Verilerine erişmeyi, düzeltilmesini ve silinmesini isteyebilirsin.")}}}},
    {QStringLiteral("Elektronik İletişim İzni"),
     QStringLiteral("Duyuru ve haber tercihlerini açıklar."),
     {{{QStringLiteral("İletişim kapsamı"),
        QStringLiteral("Yeni özellikler, duyurular ve kampanyalar hakkında ileti gönderilebilir.")},
       {QStringLiteral("İsteğe bağlı"), QStringLiteral("Bu izin hesap oluşturmak için gerekli değildir.")},
       {QStringLiteral("İzni geri alma"),
        QStringLiteral("Tercihini daha sonra hesap ayarlarından değiştirebilirsin.")}}}},
};

} // namespace

const TTermsView::TDocument &TTermsView::DocumentText(TTermsDocument ADocument)
{
    return kDocuments[int(ADocument)];
}

TTermsView::TTermsView(TComponent *AOwner) : TAppView(AOwner)
{
    SetDocument(TTermsDocument::tdTerms);
}

void TTermsView::SetDocument(TTermsDocument ADocument)
{
    FDocument = ADocument;
    // The old page has to go first, or its labels and button would stay beneath the new ones.
    DeleteChildren();
    const TDocument &doc = DocumentText(ADocument);
    AddViewTitle(this, this, doc.Title, doc.Subtitle, 68);
    auto *scroll = new TVertScrollBox(this);
    scroll->SetParent(this);
    scroll->SetBounds(0, 78, 304, 390);
    scroll->SetShowScrollBars(false);
    for (int i = 0; i < 3; ++i) {
        // Each section takes 106: title 28, gap 2, body 66, gap 10. They start at 0, 106 and 212,
        // and the last ends at 308, inside the 390-high scroll box. A body needing more than 66
        // calls for a larger step.
        const float y = 106.0f * float(i);
        CreateLabel(this, scroll, doc.Sections[i].Title, TRectF(0, y, 304, y + 28), ShellColors::Ink, true,
                    TTextAlign::Leading, 14);
        CreateLabel(this, scroll, doc.Sections[i].Body, TRectF(0, y + 30, 304, y + 96), ShellColors::Muted, false,
                    TTextAlign::Leading, 12)
            ->TextSettings()
            ->SetWordWrap(true);
    }
    // Parented to the view, not the scroll box, so it stays put while the text scrolls; it starts
    // 14 below the box's end at 468.
    CreatePrimaryButton(this, this, QStringLiteral("Okudum, kayıt ekranına dön"), TRectF(0, 482, 304, 536),
                        TNotifyEvent::Bind<&TTermsView::FireBack>(this));
}
