# SPDX-License-Identifier: GPL-3.0-or-later
# Substitutes @PROJECT_VERSION@ in IN and writes OUT (a build step, so the version of
# the manual pages follows the project).
configure_file(${IN} ${OUT} @ONLY)
