// Writes <out>/hdmi<N>.bin (each default HDMI port's EDID) and <out>/hdmi<N>_ac3_eac3.bin (the
// same after the audio descriptors become AC-3 and E-AC-3), through the model's own API on a
// throw-away device.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "qz_extin.h"

namespace fs = std::filesystem;

namespace {
bool copy_edids(const fs::path& dev, const fs::path& out, const char* suffix) {
    for (int p = 0; p < 3; ++p) {
        fs::path from = dev / "state" / "extin" / ("edid_hdmi" + std::to_string(p) + ".bin");
        fs::path to = out / ("hdmi" + std::to_string(p) + suffix + ".bin");
        std::error_code ec;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "extin_edid_dump: %s: %s\n", from.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: extin_edid_dump OUTDIR\n");
        return 2;
    }
    char tmpl[] = "/tmp/extin_edid_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path dev = tmpl;
    setenv("QZ_SIM", tmpl, 1);  // no board.json: the default board
    bool ok = QZ_EXTIN_Init(nullptr) == QZ_OK && copy_edids(dev, argv[1], "");
    // AC-3, 6 channels, 32/44.1/48 kHz, 640 kbit/s; E-AC-3, 6 channels, 32/44.1/48 kHz.
    const QZ_U8 sads[] = {0x15, 0x07, 0x50, 0x55, 0x07, 0x00};
    QZ_EXTIN_EdidDescriptor_t d = {sads, sizeof sads};
    ok = ok && QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_SAD, &d) == QZ_OK &&
         copy_edids(dev, argv[1], "_ac3_eac3");
    QZ_EXTIN_DeInit();
    std::error_code ec;
    fs::remove_all(dev, ec);
    return ok ? 0 : 1;
}
