// The animation features of the page's motion components (what they animate with, and their exits):
// a module loaded after the first drawing, so that the first screen's code leaves them out.
import { domAnimation } from 'motion/react';

export default domAnimation;
