#pragma once
// A shown form for the pro control tests, freed with the fixture; Add makes a control owned by
// the form and parented to it (or to the parent given).

#include "UiScriptHost.h"

#include "FMX.Forms.h"

class ProFormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 600);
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
};
