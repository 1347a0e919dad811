// What the bundle's extractor tells a person: its caption, and what it says of its own ends.
#pragma once

namespace extractor {

inline constexpr char kCaption[] = "Pictorva Setup";
inline constexpr char kUnpackingText[] = "Unpacking the Pictorva 6 setup files...";
inline constexpr char kDamagedText[] =
    "This setup file is damaged or incomplete: Pictorva 6 cannot be installed from it.\n\n"
    "Please download it again and re-run the setup.";

} // namespace extractor
