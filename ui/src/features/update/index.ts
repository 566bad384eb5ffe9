/** Self-update: the release on offer, its notice, and the install that restarts the application. */
export { UpdateController, type UpdateHost } from "./update-controller";
export { UpdateNotice } from "./UpdateNotice";
