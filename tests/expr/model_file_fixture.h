#pragma once
// The expression fixture plus a scratch folder for model and scene files, with the
// run-wide flags of functions and quick parameters reset for every test.

#include "expression_fixture.h"

#include "expr/globals.h"
#include "expr/math_line.h"
#include "expr/model_function.h"
#include "platform/system/ini.h"
#include "tests/support/temp_folder.h"

#include <string>

class ModelFileTest : public ExpressionTest {
protected:
    void SetUp() override {
        ExpressionTest::SetUp();
        FlushProfileCache();
        TableMessagePending = 1;
        QuickParametersChanged = 0;
    }
    void TearDown() override {
        QuickParametersChanged = 0;
        ExpressionTest::TearDown();
    }

    // Writes a file into the scratch folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) {
        FlushProfileCache();
        return folder.Write(name, text);
    }

    double Eval(const std::string& text) { return MathLine(text).Evaluate(); }

    TempFolder folder;
};
