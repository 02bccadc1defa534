// FFTW wisdom on disk: where it goes, and that a preparation leaves its
// plans there.

#include "EngineFixtures.h"
#include "FftwWisdom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using namespace enginetest;

namespace {

// Sets an environment variable for the lifetime of the object.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Variable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FftwWisdom, LivesInTheCacheDirectory)
{
    Variable home("HOME", "/home/someone");
    {
        Variable cache("XDG_CACHE_HOME", "/var/cache/someone");
        EXPECT_EQ(FftwWisdom::path(), "/var/cache/someone/mero3k/fftw-wisdom");
    }
    {
        // Unset, empty or relative: the default below the home directory.
        Variable cache("XDG_CACHE_HOME", nullptr);
        EXPECT_EQ(FftwWisdom::path(), "/home/someone/.cache/mero3k/fftw-wisdom");
        Variable empty("XDG_CACHE_HOME", "");
        EXPECT_EQ(FftwWisdom::path(), "/home/someone/.cache/mero3k/fftw-wisdom");
        Variable relative("XDG_CACHE_HOME", "cache");
        EXPECT_EQ(FftwWisdom::path(), "/home/someone/.cache/mero3k/fftw-wisdom");
    }
    Variable noHome("HOME", nullptr);
    Variable cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(FftwWisdom::path(), "");
}

TEST(FftwWisdom, PreparationLeavesItsPlansInTheFile)
{
    TemporaryDirectory dir;
    Variable cache("XDG_CACHE_HOME", dir.path().c_str());
    FftwWisdom::setEnabled(false); // read the new place on the next load
    FftwWisdom::setEnabled(true);

    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    // A size no other test plans, so this preparation measures it.
    ASSERT_EQ(prepareOn(model, 37, 23), 0);
    std::ifstream file(dir.file("mero3k/fftw-wisdom"));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("fftw_wisdom"), std::string::npos);
    EXPECT_NE(text.str().find("redft00"), std::string::npos);

    FftwWisdom::setEnabled(false);
    FftwWisdom::setEnabled(true);
}

} // namespace
