// The archive lister: records the install archives of the walk and, at the
// end of the run, offers to list their members.
//
//   archiveLister(path)    records one archive
//   archiveLister("prn")   the offer and the listing
#pragma once

void archiveLister(const char* text);
