#pragma once
// A program folder of the configuration tool with its data folders, and a form on it. The
// program folder lies two levels below a fresh folder ("prog/bin"), so that the files
// around it are the test's own.

#include "platform/system/ini.h"
#include "servercfg/server_config_form.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

class ServerConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FlushProfileCache();
        for (const char* name : {"SCENES", "MODELS", "MAPS", "SOUNDS", "MESHES"}) MakeFolder(name);
        Write("SCENES/field.sce", "[Main]\n");
        Write("MODELS/trainer.3dm", "[Main]\n");
        Write("MODELS/glider.3dm", "[Main]\n");
        Write("MODELS/jets/f.3dm", "[Main]\n");
        paths = UseProgramFolder(File(""));
    }
    void TearDown() override {
        FlushProfileCache();
        UseProgramFolder(".");
    }

    // Files of the program folder.
    std::string File(const std::string& relative) const { return top.File("prog/bin/" + relative); }
    std::string Write(const std::string& relative, std::string_view text) const {
        return top.Write("prog/bin/" + relative, text);
    }
    std::string Read(const std::string& relative) const { return top.Read("prog/bin/" + relative); }
    void MakeFolder(const std::string& relative) const { top.MakeFolder("prog/bin/" + relative); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(File(relative)); }

    TempFolder top;
    ServerConfigPaths paths;
};
