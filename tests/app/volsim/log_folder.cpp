// Every run of the simulator in this program writes its connection log into a temporary
// folder of its own ($TMPDIR), removed when the program ends, not into the user's; and its
// search for a session server stays on the loopback network, also when the program is run
// without CTest.

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class LogFolderEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<TempFolder>();
        setenv("TMPDIR", folder_->Path().c_str(), 1);
        setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        folder_.reset();
    }

private:
    std::unique_ptr<TempFolder> folder_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new LogFolderEnvironment);

}  // namespace
