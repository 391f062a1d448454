#pragma once
// TSearchBox: an edit for search words, with a magnifier glyph before the text.

#include "FMX.Edit.h"

class TSearchBox : public TEdit {
    Q_OBJECT

public:
    explicit TSearchBox(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};
