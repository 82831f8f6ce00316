#!/usr/bin/python3
"""A workflow service peer for the SOAP client's tests.

Serves the ServiceSoap port type in document/literal wrapped style on
127.0.0.1 (the schema is checked by lxml, so a wrong element name, order or
type is refused), writes one JSON line per request to the record file (the
SOAP action, the parameters' element names in document order and their
values as parsed, the session header) and answers with fixed results. An
integer first parameter of 666 answers with a fault.

usage: wfpeer.py RECORD_FILE PORT_FILE [CERT KEY]
"""
import json
import os
import logging
import ssl
import sys
from wsgiref.simple_server import make_server, WSGIRequestHandler

from lxml import etree
from spyne import Application, ServiceBase, rpc, Fault
from spyne.model.complex import ComplexModel
from spyne.model.primitive import Boolean, Double, Integer32, Unicode, AnyXml
from spyne.model.complex import Array
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

TNS = 'urn:zelta:wswf/'
RECORD = sys.argv[1]
logging.basicConfig(level=logging.CRITICAL)


def record(ctx, values):
    body = ctx.in_body_doc
    names = [etree.QName(c).localname for c in body] if body is not None else []
    items = []
    for c in (body if body is not None else []):
        if etree.QName(c).localname == 'ParametrosEntrada':
            for i in c:
                items.append({'name': etree.QName(i).localname,
                              'type': i.get('{http://www.w3.org/2001/XMLSchema-instance}type'),
                              'nil': i.get('{http://www.w3.org/2001/XMLSchema-instance}nil'),
                              'text': i.text})
    header = ctx.in_header_doc
    token = None
    if header is not None:
        for h in header:
            if etree.QName(h).localname == 'SessionToken':
                token = h.text
    env = ctx.transport.req_env
    entry = {'op': ctx.method_request_string.split('}')[-1],
             'action': env.get('HTTP_SOAPACTION'),
             'content_type': env.get('CONTENT_TYPE'),
             'path': env.get('PATH_INFO'),
             'names': names, 'values': values, 'items': items, 'token': token}
    with open(RECORD, 'a', encoding='utf-8') as f:
        f.write(json.dumps(entry, ensure_ascii=False) + '\n')
    first = next(iter(values.values()))[1] if values else None
    if isinstance(first, int) and first == 666:
        raise Fault(faultcode='Server', faultstring='El caso 666 está cerrado')


def over(op, default):
    """The answer the test asked for in RECORD.answers (JSON by operation)."""
    try:
        with open(RECORD + '.answers', encoding='utf-8') as f:
            answers = json.load(f)
    except (OSError, ValueError):
        return default
    return answers.get(op, default)


def typed(**kw):
    return {k: [type(v).__name__, v] for k, v in kw.items()}


def schema_result(op):
    root = etree.Element('{http://www.w3.org/2001/XMLSchema}schema', id='NewDataSet')
    etree.SubElement(root, '{http://www.w3.org/2001/XMLSchema}element', name=op)
    return root


class Service(ServiceBase):
    @rpc(Integer32, _returns=Boolean)
    def genNumeroDocumento(ctx, CasCont):
        record(ctx, typed(CasCont=CasCont))
        return True

    @rpc(Integer32, Integer32, _returns=Boolean)
    def genDocumento(ctx, CodFluj, CodProc):
        record(ctx, typed(CodFluj=CodFluj, CodProc=CodProc))
        return over('genDocumento', CodProc == 2)

    @rpc(Integer32, Integer32, Double, Double)
    def generarDocumento(ctx, CasCont, CodEmpr, CodEmplLogin, CodEmplSolicitante):
        record(ctx, typed(CasCont=CasCont, CodEmpr=CodEmpr, CodEmplLogin=CodEmplLogin,
                          CodEmplSolicitante=CodEmplSolicitante))

    @rpc(Integer32, _returns=Boolean)
    def existsDocumento(ctx, CasCont):
        record(ctx, typed(CasCont=CasCont))
        return over('existsDocumento', False)

    @rpc(Unicode, Integer32, Double, Unicode)
    def firmarDocumentoXML(ctx, rutaEPF, CasCont, CodEmplLogin, SegundaClave):
        record(ctx, typed(rutaEPF=rutaEPF, CasCont=CasCont, CodEmplLogin=CodEmplLogin, SegundaClave=SegundaClave))

    @rpc(Integer32, Double, Unicode)
    def firmarDocumento(ctx, CasCont, CodEmplLogin, SegundaClave):
        record(ctx, typed(CasCont=CasCont, CodEmplLogin=CodEmplLogin, SegundaClave=SegundaClave))

    @rpc(Integer32, Double)
    def newDocumento(ctx, CasCont, CodEmplLogin):
        record(ctx, typed(CasCont=CasCont, CodEmplLogin=CodEmplLogin))

    @rpc(Integer32, Double, Integer32, Integer32, Integer32, Unicode, Integer32, Double, Unicode, _returns=Boolean)
    def newTarea(ctx, CasCont, CodEmplTransicion, CodFluj, CodProd, CodEsta, Observaciones, CodEmpr, CodEmpl,
                 NroCont):
        record(ctx, typed(CasCont=CasCont, CodEmplTransicion=CodEmplTransicion, CodFluj=CodFluj, CodProd=CodProd,
                          CodEsta=CodEsta, Observaciones=Observaciones, CodEmpr=CodEmpr, CodEmpl=CodEmpl,
                          NroCont=NroCont))
        return True

    @rpc(Integer32, Double, Integer32, Integer32, Unicode, _returns=Boolean)
    def setTransicion(ctx, CasCont, CodEmplTransicion, CodProd, CodEsta, Observaciones):
        record(ctx, typed(CasCont=CasCont, CodEmplTransicion=CodEmplTransicion, CodProd=CodProd, CodEsta=CodEsta,
                          Observaciones=Observaciones))
        return False

    @rpc(Integer32, AnyXml, _returns=Boolean)
    def validarFuncion(ctx, CodigoFuncion, ParametrosEntrada):
        record(ctx, typed(CodigoFuncion=CodigoFuncion))
        return True

    @rpc(Double, Integer32, _returns=AnyXml)
    def getMisTareasPendientes(ctx, CodEmplTransicion, pCodFluj):
        record(ctx, typed(CodEmplTransicion=CodEmplTransicion, pCodFluj=pCodFluj))
        return schema_result('Tareas')

    @rpc(Double, Integer32, _returns=AnyXml)
    def getMisSolicitudesPendientes(ctx, CodEmplTransicion, pCodFluj):
        record(ctx, typed(CodEmplTransicion=CodEmplTransicion, pCodFluj=pCodFluj))
        return schema_result('Solicitudes')

    @rpc(Integer32, Integer32, Unicode, _returns=AnyXml)
    def getValidacionesProceso(ctx, CodFluj, CodProc, pEvento):
        record(ctx, typed(CodFluj=CodFluj, CodProc=CodProc, pEvento=pEvento))
        return schema_result('Validaciones')

    @rpc(Integer32, Double, Integer32, Integer32, Integer32, _returns=Unicode)
    def getSiguientesProcesosTarea(ctx, CodEmpr, CodEmplUsuario, CasCont, CodFluj, CodProc):
        record(ctx, typed(CodEmpr=CodEmpr, CodEmplUsuario=CodEmplUsuario, CasCont=CasCont, CodFluj=CodFluj,
                          CodProc=CodProc))
        if CasCont == 0:
            return over('getSiguientesProcesosTarea', None)
        return over('getSiguientesProcesosTarea', '2|1|1|Enviar a revisión,A|0|0|Archivar')

    @rpc(Integer32, AnyXml, _returns=Unicode)
    def CalcularDatos(ctx, CodigoCalculo, ParametrosEntrada):
        record(ctx, typed(CodigoCalculo=CodigoCalculo))
        return 'cálculo <%d> & listo' % CodigoCalculo

    @rpc(Integer32, Integer32, Unicode, _returns=Unicode)
    def getValidacionesQuenda(ctx, CodFluj, CodProc, pEvento):
        record(ctx, typed(CodFluj=CodFluj, CodProc=CodProc, pEvento=pEvento))
        return over('getValidacionesQuenda', '7;NOM_SIND,FEC_CONS|8;RES_CREA')

    @rpc(Double, Integer32, Array(Unicode), _returns=Boolean)
    def validarFuncionString(ctx, CodEmplTransicion, CodigoFuncion, ParametrosEntrada):
        record(ctx, typed(CodEmplTransicion=CodEmplTransicion, CodigoFuncion=CodigoFuncion,
                          ParametrosEntrada=list(ParametrosEntrada or [])))
        return CodigoFuncion not in over('validarFuncionString', [9])


class QuietHandler(WSGIRequestHandler):
    def log_message(self, *args):
        pass


app = Application([Service], tns=TNS, name="ServiceSoap",
                   in_protocol=Soap11(validator='lxml'), out_protocol=Soap11())
server = make_server('127.0.0.1', int(os.environ.get('WFPEER_PORT', '0')), WsgiApplication(app),
                     handler_class=QuietHandler)
if len(sys.argv) > 4:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
with open(sys.argv[2] + '.tmp', 'w') as f:
    f.write(str(server.server_port))
os.rename(sys.argv[2] + '.tmp', sys.argv[2])
server.serve_forever()
