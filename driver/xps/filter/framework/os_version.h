#pragma once
// The operating-system test that decides how a failed run ends.

// True when the version query succeeds, the major version is 6 or more and
// no service pack is installed. Such systems end a failed run by deleting
// the job rather than by asking the pipeline to shut down.
bool IsVersion6NoServicePack();
