// The map view grows here.
