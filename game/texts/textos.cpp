/*
 * Defines the Spanish texts declared in Textos as constants that are built once and only read
 * afterwards. They are std::string objects with static storage, so their construction has no
 * guaranteed order against statics in other source files, and a static initialiser elsewhere must
 * not read them. The accented letters and opening marks stand directly in the literals, so saving
 * the file in another encoding would change the bytes.
 */
#include "game/texts/textos.h"

namespace game {

const std::string Textos::Titulo_CrearClan = "Crear";
const std::string Textos::Titulo_VerMiClan = "Mi Clan";
const std::string Textos::Btn_SalirClan = "Salir del clan";
const std::string Textos::Btn_EliminarClan = "Eliminar clan";
const std::string Textos::FinJuego_arbol = "árbol!";
const std::string Textos::FinJuego_arboles = "árboles";
const std::string Textos::Feedback_AdminNoPuedeSalir =
    "Solo puedes salirte del clan si no eres el administrador o no hay más jugadores.";
const std::string Textos::Feedback_Cargando = "Cargando...";
const std::string Textos::Feedback_ArbolRegistro =
    "Felicidades. Por jugar por primera vez, has sembrado un ¡árbol!";
const std::string Textos::Feedback_SinUsuarios = "No hay usuarios.";
const std::string Textos::Feedback_SinPeticiones = "No tienes peticiones.";
const std::string Textos::Feedback_SinClanes = "No se encontraron clanes.";
const std::string Textos::Feedback_Error = "Ocurrió un error, intenta de nuevo.";
const std::string Textos::Feedback_YaRegistrado =
    "Un usuario con tus datos ya se encuentra registrado.";
const std::string Textos::Feedback_NoAsociacionAlEstarRegistrado =
    "No se pudo asociar al ya estar registrado a otra cuenta.";
const std::string Textos::Confirmar_CederAdmin =
    "¿Deseas ceder la administración a este jugador del clan?";
const std::string Textos::Confirmar_ExpulsarJugador =
    "¿Estás seguro que deseas eliminar a este jugador del clan?";
const std::string Textos::Confirmar_SalirDelClan = "¿Estás seguro que deseas salir del clan?";
const std::string Textos::Confirmar_AsociarCuentaFB =
    "¿Deseas asociar esta cuenta de Facebook con tu cuenta que tienes iniciada?";
// The two literals join into one string; the space after "tienes" keeps it apart from "iniciada".
const std::string Textos::Confirmar_LoginConFBConCuentaDeBDConOtroId =
    "Al parecer ya tienes una cuenta vinculada a tu Facebook diferente a la que ya tienes "
    "iniciada, ¿Deseas continuar el inicio de sesión con esta?";
// Names no action, unlike the other confirmations here, so the asking screen must make clear what
// is being confirmed.
const std::string Textos::Confirmar_ = "¿Seguro?";
const std::string Textos::Confirmar_ClanEliminar = "¿Seguro deseas eliminar tu clan?";

}  // namespace game
