// The application's console lines and its language set-up.
#include "AppTestUtil.h"
#include "CPlexaApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <string>
#include <wx/log.h>

using testsupport::TempHome;

// Each case gives LogOut a kind, a text and a value, plus the exact line it must print. Kinds 0
// and 3 print only the prefixed text and ignore the value. Kind 1 appends the value after "----->
// :", so -12 prints as ":-12". Kind 2 prints True for any non-zero value, such as 7, and False for
// 0.
TEST(AppOutput, LogOutLines)
{
    struct {
        int kind;
        const char* text;
        int value;
        const char* line;
    } const cases[] = {
        {0, "Vek_Driver", 0, "**ZQLog**Vek_Driver\n"},
        {0, "x", 5, "**ZQLog**x\n"},
        {1, "CPlexaApp:OnSend>>anew........IPCSocketTimes", 3,
         "**ZQLog**CPlexaApp:OnSend>>anew........IPCSocketTimes----->  :3\n"},
        {1, "n", -12, "**ZQLog**n----->  :-12\n"},
        {2, "b", 7, "**ZQLog**b----->  :True\n"},
        {2, "b", 0, "**ZQLog**b----->  :False\n"},
        {3, "other", 9, "**ZQLog**other\n"},
        {0, "", 0, "**ZQLog**\n"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case keeps each line apart. Finish puts standard output back before
        // the comparison, so gtest's own messages are not captured.
        apptest::StdoutCapture capture;
        wxGetApp().LogOut(c.kind, c.text, c.value);
        EXPECT_EQ(c.line, capture.Finish());
    }
}

// A text the C library's encoding cannot hold still gives a whole line.
TEST(AppOutput, LogOutNonAsciiText)
{
    apptest::StdoutCapture capture;
    // The text is built from UTF-8, so the check covers characters outside ASCII passing whole
    // through LogOut.
    wxGetApp().LogOut(1, wxString::FromUTF8("校准"), 4);
    EXPECT_EQ("**ZQLog**校准----->  :4\n", capture.Finish());
}

namespace {

const char kMessage[] = "PlexaEP服务已经在运行! ";
const char kOk[] = "**ZQLog**Successfully set the Program language\n";
const char kFailed[] = "**ZQLog**Failed to set the Program language\n";

// Looks the Chinese message id up in whatever catalog SetLanguage loaded last. It returns the
// English text only when an English catalog is active.
std::string Translated()
{
    return std::string(wxGetTranslation(wxString::FromUTF8(kMessage)).utf8_str());
}

} // namespace

// Each case installs the listed catalogs under the home's LANG directory before SetLanguage.
// English with no catalog fails and leaves the Chinese text. German fails even with both catalogs
// present.
TEST(AppOutput, SetLanguageFindsCatalogsUnderLANG)
{
    const std::string english = "The PlexaEP service is already running! ";
    struct {
        int language;
        const char* catalogs;
        bool result;
        const char* line;
        std::string text;
    } const cases[] = {
        {wxLANGUAGE_ENGLISH_US, "en_US zh_CN", true, kOk, english},
        {wxLANGUAGE_ENGLISH_US, "", false, kFailed, kMessage},
        {wxLANGUAGE_CHINESE_SIMPLIFIED, "en_US zh_CN", true, kOk, kMessage},
        // The message ids are Chinese already: no catalog needed.
        {wxLANGUAGE_CHINESE_SIMPLIFIED, "", true, kOk, kMessage},
        {wxLANGUAGE_GERMAN, "en_US zh_CN", false, kFailed, kMessage},
    };
    for (const auto& c : cases) {
        // A new home per case, so catalogs copied for an earlier case cannot be found by a later
        // one.
        TempHome home;
        home.Enter();
        apptest::InstallCatalogs(home.Path(), c.catalogs);
        apptest::StdoutCapture capture;
        bool result = wxGetApp().SetLanguage(c.language);
        std::string out = capture.Finish();
        EXPECT_EQ(c.result, result) << c.language << " [" << c.catalogs << "]";
        EXPECT_EQ(c.line, out)
            << c.language << " [" << c.catalogs << "]";
        EXPECT_EQ(c.text, Translated()) << c.language << " [" << c.catalogs << "]";
    }
}

// Start-up's fall-back: a language without a catalog, then English.
TEST(AppOutput, UnknownLanguageFallsBackToEnglish)
{
    TempHome home;
    home.Enter();
    apptest::InstallCatalogs(home.Path(), "en_US zh_CN");
    apptest::StdoutCapture capture;
    // French has no catalog, so it fails and prints the failure line. English then succeeds, and
    // both lines land in the one capture in that order.
    EXPECT_FALSE(wxGetApp().SetLanguage(wxLANGUAGE_FRENCH));
    EXPECT_TRUE(wxGetApp().SetLanguage(wxLANGUAGE_ENGLISH_US));
    EXPECT_EQ("**ZQLog**Failed to set the Program language\n"
              "**ZQLog**Successfully set the Program language\n",
              capture.Finish());
    EXPECT_EQ("The PlexaEP service is already running! ", Translated());
}

namespace {

// "%Y-%m-%d %H:%M:%S" at the start of the line.
bool StartsWithTimeStamp(const std::string& line)
{
    // Each 'd' in the shape must be a digit and every other character must match exactly, so
    // "1234-56-78 12:34:56 x" passes.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    // The line must be longer than the stamp itself, so a bare stamp with no message fails.
    if (line.size() <= shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i])
            return false;
    }
    return true;
}

} // namespace

// The framework log goes to standard output, time-stamped, down to trace
// messages of the driver's masks.
TEST(AppOutput, InitLogWritesTimeStampedTraceLines)
{
    // InitLog must succeed first; the lines below rely on the log it sets up reaching standard
    // output.
    ASSERT_TRUE(wxGetApp().InitLog());
    const char* const masks[] = {"LogInfo", "PellWork", "IPC",     "Event",      "workThread",
                                 "DevNotify", "Orient", "Sidekey", "CConversion"};
    for (const char* mask : masks) {
        apptest::StdoutCapture capture;
        wxLogTrace(mask, "trace of %s", mask);
        std::string out = capture.Finish();
        EXPECT_NE(std::string::npos, out.find(std::string("trace of ") + mask)) << mask;
        EXPECT_TRUE(StartsWithTimeStamp(out)) << out;
    }
    {
        apptest::StdoutCapture capture;
        // A trace mask outside the driver's list is dropped, while debug and plain messages still
        // come through in the same capture.
        wxLogTrace("NotADriverMask", "hidden");
        wxLogDebug("debug line");
        wxLogMessage("message line");
        std::string out = capture.Finish();
        EXPECT_EQ(std::string::npos, out.find("hidden"));
        EXPECT_NE(std::string::npos, out.find("debug line"));
        EXPECT_NE(std::string::npos, out.find("message line"));
    }
}
