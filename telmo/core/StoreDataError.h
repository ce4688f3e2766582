#pragma once
// Every failure of a transfer is a CStoreDataError carrying its German text; the user sees it in a
// message box captioned "Fehler" (or on stderr), the port is closed, and the next file goes on.
#include <stdexcept>
#include <string>

namespace telmo {

namespace text {
inline constexpr const char* kWrongName = "Falscher Dateiname !";
inline constexpr const char* kWrongTime = "Falsche Zeitangabe !";
inline constexpr const char* kWrongDate = "Falsche Datumangabe !";
inline constexpr const char* kNoConnection = "Kein Verbindung !";
inline constexpr const char* kTransferFailed = "Fehler bei der Datenübertragung!";
inline constexpr const char* kCannotOpen = "Datei konnte nicht geöffnet werden !";
inline constexpr const char* kCannotCreate = "Datei konnte nicht erstellt werden!";
inline constexpr const char* kPacketTooLong = "Dateipaket hat mehr als 24 Byte !";
// The reason of an unacknowledged frame.
inline constexpr const char* kNoAnswer = "Keine Antwort!";
// Fetching a file the controller does not hold, and a transfer the user stopped: the program's own
// texts for cases the first version never reached.
inline constexpr const char* kNotOnController = "Datei ist nicht im Speicher !";
inline constexpr const char* kCancelled = "Übertragung abgebrochen !";
// Messages after a finished transfer.
inline constexpr const char* kTransferDone = "Übertragung der Datei beendet !";
inline constexpr const char* kTransferCaption = "Datenübertragung";
inline constexpr const char* kErrorCaption = "Fehler";
}  // namespace text

class CStoreDataError : public std::runtime_error {
public:
    explicit CStoreDataError(const char* text) : std::runtime_error(text) {}
    explicit CStoreDataError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace telmo
