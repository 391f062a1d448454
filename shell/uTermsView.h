#pragma once
// One of three short built-in documents (terms, privacy, marketing consent) with a button
// back to the registration.

#include "uAppUi.h"

enum class TTermsDocument { tdTerms, tdPrivacy, tdMarketing };

class TTermsView : public TAppView {
    Q_OBJECT

public:
    struct TSection {
        QString Title;
        QString Body;
    };
    struct TDocument {
        QString Title;
        QString Subtitle;
        std::array<TSection, 3> Sections;
    };

    explicit TTermsView(TComponent *AOwner = nullptr);

    // Replaces the whole content with the chosen document.
    void SetDocument(TTermsDocument ADocument);
    TTermsDocument Document() const { return FDocument; }
    static const TDocument &DocumentText(TTermsDocument ADocument);

    TNotifyEvent OnBack;

private:
    void FireBack(TObject *) { OnBack(this); }

    TTermsDocument FDocument = TTermsDocument::tdTerms;
};
