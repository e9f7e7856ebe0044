#pragma once
// Saving the picture to an image file, the format chosen by the file name's extension.
