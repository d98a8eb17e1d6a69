#pragma once
// The drive's texts the late-reply tests read: each segment of the name fits in place of a
// segment of the version text (same length), so a late one of it makes a text of the same
// size. The marker is the value stored before a test reads anything.
#include <QString>

namespace latetexts {
const uint kStatus = 0x604100, kPos = 0x606300;
const uint kName = 0x100800, kHardware = 0x100900, kVersion = 0x100A00;
const QString kMarker = QStringLiteral("(before)");
const QString kNameText = QStringLiteral("EKFGPITMGXQISJAQVBXGYSGZCNPWVP"); // 30 bytes: 7 7 7 7 2
const int kNameSegments = 5;
const QString kVersionText = QStringLiteral("PEER-FW-V1.23-XY"); // 16 bytes: 7 7 2
} // namespace latetexts
