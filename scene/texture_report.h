#pragma once
// The message for a texture picture that cannot be loaded: said once per file in a run
// (every device reset and every object that uses the file would otherwise say it again),
// naming the file as written and the folders it was looked for in.

#include <string>

// kind is the message's subject ("3D BitMapFile", "3D Billboard BitMapFile"); name is the
// file as the data file writes it, referenceFile the data file that names it, and located
// what the lookup gave. True when this call showed the message.
bool ReportTextureNotLoaded(const std::string& kind, const std::string& name, const std::string& referenceFile,
                            const std::string& located);

// Forgets which files were reported (tests).
void ForgetReportedTextures();
