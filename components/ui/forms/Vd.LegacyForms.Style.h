#pragma once
// TvdStyleForm: a script form with a dark and a light style book, read from "VdDarkStyle.style"
// and "VdLightStyle.style" in the user's Documents folder (a missing file leaves its book
// empty, silently). vdSetStyle makes a book the form's style book. The form is 355 wide.

#include "Vd.LegacyForms.h"

class TvdStyleForm : public TFrmVandrelBasisForm {
    Q_OBJECT
    Q_PROPERTY(TStyleBook *DarkSB READ GetDarkSB)
    Q_PROPERTY(TStyleBook *LightSB READ GetLightSB)
    Q_PROPERTY(TStyleBook *StyleBook READ GetStyleBook)

public:
    explicit TvdStyleForm(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}

    Q_INVOKABLE void vdSetStyle(TStyleBook *AStyleBook) { FStyleBook = AStyleBook; }

    TStyleBook *GetDarkSB() const { return DarkSB; }
    TStyleBook *GetLightSB() const { return LightSB; }
    TStyleBook *GetStyleBook() const { return FStyleBook; }

    // Loads the Documents folder's file of that name into book when it exists; a file that
    // cannot be read leaves the book as it was.
    static void LoadStyleBook(TStyleBook *book, const QString &fileName);

protected:
    void InitializeContent() override;

    QPointer<TStyleBook> DarkSB;
    QPointer<TStyleBook> LightSB;

private:
    QPointer<TStyleBook> FStyleBook;
};
