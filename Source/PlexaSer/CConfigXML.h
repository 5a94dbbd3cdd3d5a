// Access to the driver's settings file "Config/config.xml".
//
// A CConfigXML is short-lived: construct, Open, read or write a few values,
// Save after writes, Close. Values are addressed by section (a child of the
// root element), item (a child of the section) and attribute; the first
// section and the first item of a name win.
#ifndef SLATEWICK_CCONFIGXML_H
#define SLATEWICK_CCONFIGXML_H

#include <cstddef>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

// The settings file relative to the driver's working directory.
#define CONFIG_XML_PATH "Config/config.xml"

// The file behind `path`: symbolic links followed (a dangling one too), the
// path itself when it is no link.
std::string ConfigLinkTarget(const std::string& path);

class CConfigXML {
public:
    CConfigXML();
    ~CConfigXML();
    CConfigXML(const CConfigXML&) = delete;
    CConfigXML& operator=(const CConfigXML&) = delete;

    // Loads the file, retrying 15 times 20 ms apart while another program
    // may be rewriting it.
    bool Open(const char* path);
    // How often Open tries to load a file that is missing or incomplete
    // (another program may be rewriting it) and the pause between tries:
    // 15 tries 20 ms apart unless changed. The fuzz targets try once.
    static void SetLoadRetries(int attempts, int pauseMs);
    void Close();
    // Writes the whole document to a temporary file beside the original and
    // renames it into place, so the file on disk is always complete; a
    // symbolic link is followed and stays. Where no file may be made beside
    // it but the file itself may be written, it is rewritten in place.
    // A save that fails prints "**ZQLog**<path> not saved: <why>".
    // Returns false when nothing was loaded or the file could not be written.
    bool Save();

    tinyxml2::XMLElement* FindItem(const char* section, const char* item) const;

    // Text reads copy at most outSize - 1 bytes and always terminate `out`.
    bool ReadText(const char* section, const char* item, char* out, size_t outSize) const;
    bool ReadAttr(const char* section, const char* item, const char* attr,
                  char* out, size_t outSize) const;
    bool WriteAttr(const char* section, const char* item, const char* attr, const char* value);

    // Missing item: *out = def, false. Present item: true; *out is changed
    // only when the attribute exists and starts with a number.
    bool ReadInt(const char* section, const char* item, const char* attr, int* out, int def) const;
    bool WriteInt(const char* section, const char* item, const char* attr, int value);
    bool ReadDouble(const char* section, const char* item, const char* attr, double* out,
                    double def) const;

    // Pairs are stored as "(x,y)"; reals with six decimals.
    bool ReadIntPair(const char* section, const char* item, const char* attr, int* x, int* y) const;
    bool WriteIntPair(const char* section, const char* item, const char* attr, int x, int y);

    // Runs of pairs in attributes prefix0 .. prefix(count-1); `xy` holds
    // count interleaved pairs (x0, y0, x1, y1, ...). Absent attributes leave
    // their pair unchanged.
    bool ReadIntPairs(const char* section, const char* item, const char* prefix, int count,
                      int* xy) const;
    bool WriteIntPairs(const char* section, const char* item, const char* prefix, int count,
                       const int* xy);
    bool ReadDoublePairs(const char* section, const char* item, const char* prefix, int count,
                         double* xy) const;
    bool WriteDoublePairs(const char* section, const char* item, const char* prefix, int count,
                          const double* xy);

    bool IsLoaded() const { return m_bLoaded; }

private:
    const char* AttrText(const char* section, const char* item, const char* attr) const;

    tinyxml2::XMLDocument* m_pDoc;
    bool m_bLoaded;
    std::string m_strPath;
};

#endif
