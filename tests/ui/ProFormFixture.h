#pragma once
// A shown form for the pro control tests (400 x 600 unless the fixture asks for another client
// size), freed with the fixture; Add makes a control owned by the form and parented to it (or to
// the parent given).

#include "UiScriptHost.h"

#include "FMX.Forms.h"

class ProFormFixture : public testing::Test {
protected:
    explicit ProFormFixture(int width = 400, int height = 600)
        : m_width(width)
        , m_height(height)
    {
    }
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(m_width, m_height);
        form->Show();
    }
    void TearDown() override
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    template <typename T>
    T *Add(TFmxObject *parent = nullptr)
    {
        auto *control = new T(form);
        control->SetParent(parent ? parent : form);
        return control;
    }
    TForm *form = nullptr;

private:
    int m_width, m_height;
};
