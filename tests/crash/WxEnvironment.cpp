// The store uses wxBase (strings, configuration files): start it once for the whole run.
#include <gtest/gtest.h>
#include <wx/init.h>

namespace {
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_pInit = new wxInitializer; }
    void TearDown() override { delete m_pInit; }

private:
    wxInitializer* m_pInit = nullptr;
};
::testing::Environment* const s_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
}  // namespace
