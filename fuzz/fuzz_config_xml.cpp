// config.xml contents through CConfigXML and the driver's readers of
// settings: the calibration grid through both conversions, the side-key
// positions, the pointer constants, the camera settings (CAMERSET) and the
// plain value readers. The input is the whole file; one in four runs keeps
// the repository's file and puts the input into one attribute value instead,
// so the readers see hostile values inside a well-formed file.
#include "FuzzSupport.h"

#include "CConfigXML.h"
#include "CConversion.h"
#include "CConversionATF.h"
#include "CMouseCtrlBase.h"
#include "CProcessImage.h"
#include "CSidekeyProcess.h"

#include <string>

namespace {

class NullMouse : public CMouseCtrlBase {
public:
    NullMouse() : CMouseCtrlBase("PlexaWorkZorvik") {}
    int LeftDown() override { return 0; }
    int RightDown() override { return 0; }
    int LeftUp() override { return 0; }
    int RightUp() override { return 0; }
    int LeftPress() override { return 0; }
    int MoveTo(int, int) override { return 0; }
};

// Places the value into the repository's file at one of the attributes the
// readers use.
std::string WithValue(const std::string& value, int where)
{
    static const char* const kAttrs[] = {"dotNum=\"", "dot0=\"", "dot3=\"", "key2=\"", "key13=\"",
                                         "RC1=\"", "LIMIT_MOVE=\"", "BkUpV=\"", "Exposure=\"",
                                         "Enable_Soft_Sidekey=\""};
    std::string text = fuzzsupport::DefaultConfig();
    const char* attr = kAttrs[where % (sizeof kAttrs / sizeof kAttrs[0])];
    size_t at = text.find(attr);
    if (at == std::string::npos)
        return text;
    at += std::char_traits<char>::length(attr);
    const size_t end = text.find('"', at);
    std::string clean;
    for (char c : value)
        if (c != '"' && c != '<' && c != '&' && c != '\0')
            clean += c;
    return text.substr(0, at) + clean + text.substr(end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 2 && data[0] == 0xFF)
        text = WithValue(text.substr(2), data[1]);
    fuzzsupport::WriteConfig(text);

    {
        CConfigXML cfg;
        if (cfg.Open(CONFIG_XML_PATH)) {
            int v = 0, x = 0, y = 0;
            double d = 0;
            char buf[64];
            cfg.ReadInt("Global", "port", "num", &v, 4869);
            cfg.ReadDouble("PlexaWorkZorvik", "Constants", "RC1", &d, 0.0);
            cfg.ReadIntPair("PlexaWorkZorvik", "coordinate", "dot0", &x, &y);
            cfg.ReadText("PlexaWorkZorvik", "coordinate", buf, sizeof buf);
            int xy[50];
            cfg.ReadIntPairs("PlexaWorkZorvik", "coordinate", "dot", 25, xy);
        }
        cfg.Close();
    }
    for (const char* workType : {"PlexaWorkZorvik", "PlexaWorkMelkat"}) {
        CConversion conv(workType, "coordinate");
        conv.Update();
        for (double px : {0.0, 1000.0, 32767.0, 65535.0})
            (void)conv.Convert(BoardPoint{px, px / 2});
    }
    {
        CConversionATF conv("PlexaWorkPell", "coordinate");
        conv.Update();
        for (double px : {0.0, 1600.0, 3200.0})
            (void)conv.Convert(BoardPoint{px, px * 0.75});
    }
    {
        CSidekeyProcess keys(false, "PlexaWorkZorvik");
        keys.LoadSettings();
        if (keys.GetKeySize() < 0)
            fuzzsupport::Fail("a negative key size");
        (void)keys.HitTest(100, 2000);
        (void)keys.HitTest(65535, 0);
    }
    {
        NullMouse mouse;
        mouse.LoadConstants();
    }
    {
        CProcessImage proc(nullptr, wxTHREAD_JOINABLE);
        proc.Prepare();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    return 0;
}
