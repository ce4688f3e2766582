// Items of extended data. Each starts with a byte that is its DXF group code less 1000, followed
// by a value whose size that code fixes (texts and binary chunks carry their own length).
#include "plotrend/dwg/DwgFile.h"

#include <cstring>

namespace plotrend::dwg {

namespace {

struct ByteCursor {
    const std::string& data;
    size_t pos = 0;

    bool has(size_t n) const { return n <= data.size() - pos; }
    uint8_t byte() { return static_cast<uint8_t>(data[pos++]); }
    uint64_t little(size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t{byte()} << (8 * i);
        return v;
    }
    double real()
    {
        const uint64_t bits = little(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

}  // namespace

std::vector<DwgXdataItem> decodeXdata(const DwgXdata& xdata, bool utf16)
{
    std::vector<DwgXdataItem> items;
    ByteCursor in{xdata.bytes};
    while (in.has(1)) {
        DwgXdataItem item;
        const int code = in.byte();
        item.code = 1000 + code;
        if (code == 0) {
            if (utf16) {
                if (!in.has(2)) break;
                const size_t units = in.little(2);
                if (!in.has(units * 2)) break;
                std::u16string text;
                for (size_t i = 0; i < units; ++i) text.push_back(static_cast<char16_t>(in.little(2)));
                while (!text.empty() && text.back() == u'\0') text.pop_back();
                item.text = {utf16ToUtf8(text), true};
            } else {
                if (!in.has(3)) break;
                const size_t length = in.byte();
                in.little(2);  // the text's code page; the drawing's is used
                if (!in.has(length)) break;
                item.text.bytes = xdata.bytes.substr(in.pos, length);
                in.pos += length;
            }
        } else if (code == 2) {
            if (!in.has(1)) break;
            item.text.bytes.push_back(in.byte() == 0 ? '{' : '}');
        } else if (code == 4) {
            if (!in.has(1)) break;
            const size_t length = in.byte();
            if (!in.has(length)) break;
            item.text.bytes = xdata.bytes.substr(in.pos, length);
            in.pos += length;
        } else if (code == 3 || code == 5) {
            if (!in.has(8)) break;
            item.integer = static_cast<int64_t>(in.little(8));
        } else if (code >= 10 && code <= 13) {
            if (!in.has(24)) break;
            item.point = {in.real(), in.real(), in.real()};
        } else if (code >= 40 && code <= 42) {
            if (!in.has(8)) break;
            item.real = in.real();
        } else if (code == 70) {
            if (!in.has(2)) break;
            item.integer = static_cast<int16_t>(in.little(2));
        } else if (code == 71) {
            if (!in.has(4)) break;
            item.integer = static_cast<int32_t>(in.little(4));
        } else {
            break;  // no such item: the rest cannot be told apart
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace plotrend::dwg
