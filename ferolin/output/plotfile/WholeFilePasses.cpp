#include "ferolin/output/plotfile/WholeFilePasses.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The passes compute in 64 bits (or in doubles) and store through saturatedInt32/truncatedInt32:
// for records read from an accepted file (every value within ±kPlotValueLimit) and the document's
// values no result comes near the 32-bit bounds, and for anything else a result is held, never
// wrapped.
namespace ferolin::plot {
namespace {

// The height a "PU;" at `index` leaves the tool at: the base depth when the next pen command is a
// "PD;" that comes before any depth record, the safety position otherwise.
std::int32_t heightAfterPenUp(const PlotRecords& records, size_t index, std::int32_t z0, std::int32_t safety) {
    for (size_t k = index + 1; k < records.size(); ++k) {
        switch (records[k].tag) {
            case PlotTag::PD: return z0;
            case PlotTag::PU:
            case PlotTag::PZ:
            case PlotTag::TI: return safety;
            default: break;
        }
    }
    return safety;
}

PlotRecords keepOnly(const PlotRecords& records, bool keepDepth) {
    PlotRecords out;
    for (const PlotRecord& r : records) {
        bool keep = r.tag == PlotTag::PA || r.tag == PlotTag::PD || r.tag == PlotTag::PU ||
                    r.tag == PlotTag::PW || (keepDepth && r.tag == PlotTag::PZ);
        if (keep) out.push_back(r);
    }
    return out;
}

PlotRecords engraving(const PlotRecords& records, const MachineKindValues& v) {
    PlotRecords out;
    std::int64_t z0 = 0, t = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const PlotRecord& r = records[i];
        switch (r.tag) {
            case PlotTag::PA:
            case PlotTag::PW: out.push_back(r); break;
            case PlotTag::PD:
                out.push_back(pz(saturatedInt32(z0)));
                out.push_back(pd());
                out.push_back(pz(saturatedInt32(z0 + t)));
                break;
            case PlotTag::PU:
                out.push_back(pu());
                out.push_back(pz(heightAfterPenUp(records, i, saturatedInt32(z0), v.safety)));
                break;
            case PlotTag::PZ: z0 = r.x; break;
            case PlotTag::TI: t = r.x; break;
            default: break;
        }
    }
    out.push_back(pz(v.safety));
    return out;
}

PlotRecords millingLayout(const PlotRecords& records, const MachineKindValues& v) {
    PlotRecords out;
    // Without a positive step every pen-down is cut to its full depth in one pass.
    const bool singlePass = v.depthStep <= 0;
    for (int k = 1; k <= kMaxMillingPasses; ++k) {
        const std::int64_t depth = singlePass ? std::numeric_limits<std::int32_t>::max()
                                              : static_cast<std::int64_t>(k) * v.depthStep;
        const std::int64_t previousDepth = singlePass ? 0 : static_cast<std::int64_t>(k - 1) * v.depthStep;
        bool cutShallower = false;
        std::int64_t z0 = 0, t = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const PlotRecord& r = records[i];
            switch (r.tag) {
                case PlotTag::PA:
                case PlotTag::PW: out.push_back(r); break;
                case PlotTag::PD: {
                    if (previousDepth >= t) break;  // this pen-down was cut to its depth already
                    const std::int64_t cut = std::min<std::int64_t>(depth, t);
                    if (cut < t) cutShallower = true;
                    out.push_back(pz(saturatedInt32(z0)));
                    out.push_back(pd());
                    out.push_back(pz(saturatedInt32(z0 + cut + v.axisOffset)));
                    break;
                }
                case PlotTag::PU:
                    out.push_back(pu());
                    out.push_back(pz(heightAfterPenUp(records, i, saturatedInt32(z0), v.safety)));
                    break;
                case PlotTag::PZ: z0 = r.x; break;
                case PlotTag::TI: t = static_cast<std::int64_t>(r.x) - v.axisOffset; break;
                default: break;
            }
        }
        if (!cutShallower || singlePass) break;
    }
    out.push_back(pz(v.safety));
    return out;
}

// Kind 4: every stroke (a "PD;" with the records after it up to and including the next "PU;") is
// milled forth and back, one depth step per pass, until the target depth is reached.
class MillingLines {
public:
    explicit MillingLines(const MachineKindValues& v) : v_(v) {}

    PlotRecords run(const PlotRecords& records) {
        for (size_t i = 0; i < records.size(); ++i) {
            const PlotRecord& r = records[i];
            switch (r.tag) {
                case PlotTag::PA:
                    out_.push_back(r);
                    startX_ = r.x;
                    startY_ = r.y;
                    break;
                case PlotTag::PZ: z0_ = r.x; break;
                case PlotTag::TI: t_ = static_cast<std::int64_t>(r.x) - v_.axisOffset; break;
                case PlotTag::PD: {
                    size_t end = i + 1;
                    while (end < records.size() && records[end].tag != PlotTag::PU &&
                           records[end].tag != PlotTag::PZ && records[end].tag != PlotTag::TI)
                        ++end;
                    if (end < records.size() && records[end].tag == PlotTag::PU) ++end;  // the PU belongs to it
                    mill(PlotRecords(records.begin() + static_cast<std::ptrdiff_t>(i),
                                     records.begin() + static_cast<std::ptrdiff_t>(end)));
                    i = end - 1;
                    break;
                }
                default:
                    out_.push_back(r);
                    break;
            }
        }
        return std::move(out_);
    }

private:
    std::int32_t passDepth(std::int64_t d, bool& last) const {
        const std::int64_t target = static_cast<std::int64_t>(z0_) + t_;
        last = d >= target || v_.depthStep <= 0;
        return saturatedInt32((last ? target : d) + v_.axisOffset);
    }

    void mill(const PlotRecords& stroke) {
        out_.push_back(pz(z0_));
        std::int64_t d = z0_;
        bool last = false;
        for (int pass = 0; pass < kMaxMillingPasses && !last; ++pass) {
            d += v_.depthStep;
            const std::int32_t forwardDepth = passDepth(d, last);
            for (const PlotRecord& r : stroke) {
                if (r.tag == PlotTag::PD) {
                    if (pass == 0) out_.push_back(pd());
                    out_.push_back(pz(forwardDepth));
                } else if (r.tag == PlotTag::PA) {
                    out_.push_back(r);
                }
            }
            if (last) break;
            out_.push_back(pz(z0_));
            d += v_.depthStep;
            out_.push_back(pz(passDepth(d, last)));
            for (auto it = stroke.rbegin(); it != stroke.rend(); ++it)
                if (it->tag == PlotTag::PA) out_.push_back(*it);
            out_.push_back(pa(startX_, startY_));
            out_.push_back(pz(z0_));
        }
        out_.push_back(pu());
        out_.push_back(pz(v_.safety));
    }

    MachineKindValues v_;
    PlotRecords out_;
    std::int32_t z0_ = 0;
    std::int64_t t_ = 0;
    std::int32_t startX_ = 0, startY_ = 0;
};

}  // namespace

PlotBox paBox(const PlotRecords& records) {
    PlotBox box;
    for (const PlotRecord& r : records) {
        if (r.tag != PlotTag::PA) continue;
        if (box.empty) {
            box = {false, r.x, r.y, r.x, r.y};
            continue;
        }
        box.minX = std::min(box.minX, r.x);
        box.minY = std::min(box.minY, r.y);
        box.maxX = std::max(box.maxX, r.x);
        box.maxY = std::max(box.maxY, r.y);
    }
    return box;
}

void centreVertically(PlotRecords& records, double plateHeight) {
    const PlotBox box = paBox(records);
    if (box.empty) return;
    const std::int64_t lowerMm = -static_cast<std::int64_t>(std::trunc(box.minY * kMillimetresPerPlotUnit));
    const double boxHeight = static_cast<double>(box.maxY) - box.minY;
    // The free height is held at the 32-bit range like every plot value: a plate beyond it is no
    // plate a machine holds.
    const std::int64_t freeHeight = truncatedInt32(plateHeight * kPlotUnitsPerLayoutUnit - boxHeight);
    const std::int64_t raiseMm = freeHeight > 0 ? static_cast<std::int64_t>(std::trunc(static_cast<double>(freeHeight) * 0.0125)) : 0;
    const std::int64_t shift = (lowerMm + raiseMm) * 40;
    for (PlotRecord& r : records)
        if (r.tag == PlotTag::PA) r.y = saturatedInt32(r.y + shift);
}

void rotateQuarterTurn(PlotRecords& records) {
    const PlotBox box = paBox(records);
    if (box.empty) return;
    const double angle = 90.0 * -0.0174532925;
    const double c = std::cos(angle), s = std::sin(angle);
    for (PlotRecord& r : records) {
        if (r.tag != PlotTag::PA) continue;
        const double x = static_cast<double>(r.x) - box.minX;
        const double y = static_cast<double>(r.y) - box.minY;
        r.x = truncatedInt32(std::trunc(x * c - y * s) + box.minX);
        r.y = truncatedInt32(std::trunc(x * s + y * c) + box.minY);
    }
}

PlotRecords applyMachineKind(const PlotRecords& records, int machineKind, const MachineKindValues& values) {
    switch (machineKind) {
        case 1:
        case 2: return keepOnly(records, true);
        case 3: return engraving(records, values);
        case 4: return MillingLines(values).run(records);
        case 5: return millingLayout(records, values);
        default: return keepOnly(records, false);
    }
}

}  // namespace ferolin::plot
