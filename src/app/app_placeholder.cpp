// Replaced by the start-up sequence.
namespace fw::app {}
