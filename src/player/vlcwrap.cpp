// The libvlc wrapper grows here.
