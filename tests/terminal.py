"""The pseudo-terminal that the tests run the program on."""

import pty
import termios


def open_terminal(output_off=0, output_on=0, local_off=0, local_on=0):
    """A new pseudo-terminal's (master, slave) descriptors, the slave's
    output modes (c_oflag) and local modes (c_lflag) with the bits *_off
    cleared and the bits *_on set."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] = attributes[1] & ~output_off | output_on
    attributes[3] = attributes[3] & ~local_off | local_on
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    return master, slave
