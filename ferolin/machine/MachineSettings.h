#pragma once
// The machine settings that have no named field of their own in the layout file. The layout file
// keeps a few generic bytes and int32 at fixed places (with fixed exchange keys); each setting below
// lives in exactly one of them, so the file's order, widths and keys never change:
//
//   field          exchange key  setting
//   layoutByte2    117           second device code: row 1..12 of the Z device table
//   layoutByte12   113           the layout was marked (set after the first complete piece)
//   layoutByte13   114           rotary axis along X (1) or along Y (0): where the rotary jog travels
//   layoutByte14   115           "Multi-sided" chosen in the Operation Mode dialog (runs as hexagonal)
//   layoutByte15   116           number of sides of the multi-sided mode, 3..20 (0: not set)
//   layoutInt1     141           counter reading of the marking dialog
//   layoutInt2     142           pieces done
//   layoutInt3     123           required tags of the marking dialog, 1..32000 (new layouts: 1)
//   layoutInt4     124           pieces still to do (new layouts: 1)
//   layoutInt7     145           total count of marked pieces
//   layoutInt8     —             offset X of the "Referenzposition Offset" dialog, 1/100 mm
//   layoutInt10    —             offset Y, 1/100 mm            (SettingsValues.h)
//   layoutInt12    —             offset Z, 1/100 mm
//   layoutInt17    120           the DataMatrix options, one bit each (layout/DataMatrixOptions.h)
//   layoutInt19, layoutInt21, layoutInt25:
//                  not used; read and written back unchanged.
//
// The five magazine positions, the dot pen's frequency, power and port and the marking-dialog
// options ("Create text file" 53, "Marking head not ready" 177, "Drive only object outlines" 178,
// "Center objects vertical" 179, "Rotate objects" 180, "separate feed" 181) are document fields of
// their own that only the exchange file carries (keys 169..181).
#include <cstdint>

#include "ferolin/machine/MachineTypes.h"

namespace ferolin::machine {

inline constexpr int kRequiredTagsMax = 32000;
inline constexpr int kSidesMin = 3;
inline constexpr int kSidesMax = 20;

bool layoutWasMarked(const CTAMBRIXDoc& doc);
bool rotaryAxisAlongX(const CTAMBRIXDoc& doc);
void setRotaryAxisAlongX(CTAMBRIXDoc& doc, bool alongX);
bool multiSidedMode(const CTAMBRIXDoc& doc);
void setMultiSidedMode(CTAMBRIXDoc& doc, bool multiSided);
int numberOfSides(const CTAMBRIXDoc& doc);  // 0 when not set or out of 3..20
void setNumberOfSides(CTAMBRIXDoc& doc, int sides);  // clamped to 3..20

std::int32_t counterReading(const CTAMBRIXDoc& doc);
void setCounterReading(CTAMBRIXDoc& doc, std::int32_t reading);
std::int32_t requiredTags(const CTAMBRIXDoc& doc);  // 1..32000 whatever the file holds
void setRequiredTags(CTAMBRIXDoc& doc, std::int32_t tags);  // clamped to 1..32000
std::int32_t piecesDone(const CTAMBRIXDoc& doc);
std::int32_t piecesToDo(const CTAMBRIXDoc& doc);
std::int32_t totalCount(const CTAMBRIXDoc& doc);

// The bookkeeping of a piece that was marked completely: the layout was marked, one more piece
// done, one fewer to do (not below 0), one more in the total count. Counts stop at INT32_MAX.
void countMarkedPiece(CTAMBRIXDoc& doc);

}  // namespace ferolin::machine
